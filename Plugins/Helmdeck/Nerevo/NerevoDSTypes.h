// The kinds of the Nerevo rigs, shared by the rig controller and the USB
// I/O thread.
#pragma once

#include <cstdint>

#include "Vcl/VclTypes.h"

enum NerevoDSType : int32_t { standardDS = 0, standingDS = 1, motionPlatform = 2 };
using NerevoDSTypeSet = TSet<NerevoDSType>;
enum DSSteeringType : int32_t { _ActiveSteering = 0, _PassiveSteering = 1, _UnknownSteering = 2 };
enum DSUSBDriversType : int32_t { _atm6124 = 0, _Kivra = 1 };
enum DSUSBDriversTypeForImport : int32_t { i_none = 0, i_atm6124, i_Kivra };
