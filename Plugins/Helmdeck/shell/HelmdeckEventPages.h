// The "Helmdeck" tab of the host's scenario event editor: a page that locks
// or releases the Halvar rig's seat belt, and one that sets the CarSim
// solver's five auxiliary inputs. Each keeps its action on the event as a
// procedure: a name and a little-endian block of bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "Vcl/Forms.h"

class TGroupBox;
class TComboBox;
class TCheckBox;
class TLabel;
class TZqFloatSpinEdit;
struct IZqEvent;

inline constexpr const char* SEATBELT_PROCEDURE_NAME = "{4455AF0A-2C30-4378-92C4-1224F0C4F269}";
inline constexpr const char* CARSIM_AUX_PROCEDURE_NAME = "{0BF11173-6B55-4E32-B8F8-920AC68CA199}";

// 0 none, 1 lock, 2 release.
struct SeatbeltControllDataType {
  static constexpr int SIZE = 4;
  int32_t SeatbeltStatus = 0;
  void Initialise() { SeatbeltStatus = 0; }
  void Assign(int32_t status) { SeatbeltStatus = status; }
  std::array<uint8_t, SIZE> Block() const;
  // None for a block shorter than the record.
  static std::optional<SeatbeltControllDataType> FromBlock(const void* data, int size);
};

// The values the CarSim action puts in force: the flag at offset 0, then
// IMP_AUX1 to IMP_AUX5 as doubles at 1, 9, 17, 25 and 33.
struct TCarSimAuxEventStatus {
  static constexpr int SIZE = 41;
  bool ChangeAux = false;
  std::array<double, 5> IMP_AUX{};
  std::array<uint8_t, SIZE> Block() const;
  static std::optional<TCarSimAuxEventStatus> FromBlock(const void* data, int size);
};

class TFrameSeatbeltControll : public TFrame {
 public:
  explicit TFrameSeatbeltControll(TComponent* owner);
  // Shows the event's seat-belt action; an event without one gets status 0.
  void DoShow(IZqEvent* event);
  void ComboBox1Change();
  // Stores p_Data on the event at once.
  void SetResource();
  void DoClose() { Event = nullptr; }

  TGroupBox* GroupBoxSeabeltControllEventFrame;
  TComboBox* ComboBox1;  // "", "Lock", "Release"
  SeatbeltControllDataType p_Data;
  IZqEvent* Event = nullptr;
};

class TFrameCarSimAuxEvent : public TFrame {
 public:
  explicit TFrameCarSimAuxEvent(TComponent* owner);
  // The event's CarSim action (the last one when it has several).
  void ShowState();
  // Stores the page on the event and puts its values in force.
  void SetState(TCarSimAuxEventStatus& inForce);
  IZqEvent* GetEvent() const { return p_Event; }
  void SetEvent(IZqEvent* event) { p_Event = event; }
  int32_t GetInded() const { return p_index; }

  TGroupBox* GroupBoxCarSimAuxEvent;
  TCheckBox* CheckBoxChangeAux;
  std::array<TLabel*, 5> LabelIMP_AUX{};
  std::array<TZqFloatSpinEdit*, 5> SpinEditIMP_AUX{};

 private:
  IZqEvent* p_Event = nullptr;
  int32_t p_index = -1;
};
