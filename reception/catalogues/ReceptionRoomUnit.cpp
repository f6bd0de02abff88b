#include "ReceptionRoomUnit.h"
