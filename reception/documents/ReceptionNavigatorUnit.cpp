#include "ReceptionNavigatorUnit.h"
