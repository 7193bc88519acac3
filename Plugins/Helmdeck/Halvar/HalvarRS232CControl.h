// What the Halvar rig's two serial devices share: the operating mode, the
// torque setting, the protocol's common commands and its line format
// (ASCII commands ended by CR; replies read up to their CR and split as
// comma text).
#pragma once

#include <string>
#include <vector>

#include "RS232CControl.h"

// The fields of a reply: separated by commas or blanks, a field may be
// quoted. Field 0 is the reply's name ("DG").
std::vector<std::string> HalvarReplyFields(const std::string& reply);
// A "DG" reply's position count (field 1); false when the reply has fewer
// than two fields or field 1 is no integer.
bool HalvarPositionOfReply(const std::string& reply, int& count);
// A "DM" reply reports the six axes ready (fields 1 to 6 all "3").
bool HalvarAllAxesReady(const std::string& reply);

class HalvarRS232CControlClass : public RS232CControlClass {
 public:
  void AfterConstruction() override;
  void Reset() override { Command_Reset(); }
  void Assign(const RS232CControlClass& control) override;

  int GetTrq() const { return FTrq; }
  void SetTrq(int value);
  TDS_Mode currentMode() const { return FMode; }
  void SetMode(TDS_Mode mode) { FMode = mode; }
  void ReStart() { SetMode(dsDriving); }
  void Stop() { SetMode(dsStandby); }

  // "DE": the trimmed reply becomes the error code (empty: no answer).
  void Command_Error();
  // "*", then 8 ms.
  void Command_Reset();
  // "P8" with the torque, or with the smaller of minimum and the torque.
  void Command_Trq();
  void Command_Trq(int minimum);

  // Reads what has arrived up to a CR and purges the port after it; a
  // reply whose CR has not come yet is kept for the next call, so it is
  // read whole. Never waits.
  void GetCommand(std::string& reply) override;

 protected:
  int FTrq = 0;
  TDS_Mode FMode = dsOff;

  // Sends the command as it stands (ended by CR) and logs ",OK," or ",NG,";
  // on a closed port it is dropped, and logged when logDropped.
  void SendHalvarCommand(const std::string& command, bool logDropped);
};
