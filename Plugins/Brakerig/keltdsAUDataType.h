// Records of the analog I/O unit.
#pragma once

#include <array>
#include <string>
#include <vector>

// A unit present: the device name to open it by and its product name.
struct CDAIODeviceNameType {
  std::string Name;
  std::string Device;
  friend bool operator==(const CDAIODeviceNameType&, const CDAIODeviceNameType&) = default;
};
using CDAIODeviceNamesType = std::vector<CDAIODeviceNameType>;

// The voltages of input channels 0 to 7.
using AIDataType = std::array<float, 8>;
