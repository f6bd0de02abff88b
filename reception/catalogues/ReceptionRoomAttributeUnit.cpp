#include "ReceptionRoomAttributeUnit.h"
