#include "ReceptionVisitorUnit.h"
