// The CONTEC digital I/O board: whole 8-bit ports or single bits, through
// one of two generations of the driver, each kept in a state object. WDM
// mode names the device ("DIO000", "CDIO.dll"); API mode gives a drive and a
// group number ("ApiDIO.dll"). One device of each mode is open at a time,
// shared by every instance of that mode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ContecIO.h"

enum ContecDigitalDLLModeType { _cd_dllWDM, _cd_dllAPI };

class AbstractContecDigitalStateClass : public AbstractContecIOClass {
 public:
  virtual ContecDigitalDLLModeType GetContecDigitalDLLModeType() const = 0;
  virtual bool opened() const = 0;
  virtual void Assign(const AbstractContecDigitalStateClass& source) = 0;
  virtual uint32_t DigitalIOOpen() = 0;
  virtual uint32_t DigitalIOInpBit(uint16_t wBitNo, uint8_t& Val) = 0;
  virtual uint32_t DigitalIOOutBit(uint16_t wBitNo, uint8_t Val) = 0;
  virtual uint32_t DigitalIOInpByte(uint16_t wPortNo, uint8_t& Val) = 0;
  virtual uint32_t DigitalIOOutByte(uint16_t wPortNo, uint8_t Val) = 0;
  virtual uint32_t DigitalIOClose() = 0;
};

class WDMContecDigitalStateClass : public AbstractContecDigitalStateClass {
 public:
  explicit WDMContecDigitalStateClass(const std::string& DeviceName);
  // The last instance closes a device still open before the library goes.
  ~WDMContecDigitalStateClass() override;
  ContecDigitalDLLModeType GetContecDigitalDLLModeType() const override { return _cd_dllWDM; }
  bool opened() const override { return Id != -1; }
  void Assign(const AbstractContecDigitalStateClass& source) override;
  uint32_t DigitalIOOpen() override;
  uint32_t DigitalIOInpBit(uint16_t wBitNo, uint8_t& Val) override;
  uint32_t DigitalIOOutBit(uint16_t wBitNo, uint8_t Val) override;
  uint32_t DigitalIOInpByte(uint16_t wPortNo, uint8_t& Val) override;
  uint32_t DigitalIOOutByte(uint16_t wPortNo, uint8_t Val) override;
  uint32_t DigitalIOClose() override;
  const std::string& GetDeviceName() const { return sDeviceName; }
  static bool LibraryLoaded() { return p_Handle != nullptr; }
  // A device still open is closed, the library unloaded.
  static void Finalize();

 private:
  std::string sDeviceName;
  static int16_t Id;
  static void* p_Handle;
  static int p_Count;
};

class APIContecDigitalStateClass : public AbstractContecDigitalStateClass {
 public:
  APIContecDigitalStateClass(uint16_t DriveNo, uint16_t GroupNo);
  ~APIContecDigitalStateClass() override;
  ContecDigitalDLLModeType GetContecDigitalDLLModeType() const override { return _cd_dllAPI; }
  bool opened() const override { return Handle != -1; }
  void Assign(const AbstractContecDigitalStateClass& source) override;
  uint32_t DigitalIOOpen() override;
  uint32_t DigitalIOInpBit(uint16_t wBitNo, uint8_t& Val) override;
  uint32_t DigitalIOOutBit(uint16_t wBitNo, uint8_t Val) override;
  uint32_t DigitalIOInpByte(uint16_t wPortNo, uint8_t& Val) override;
  uint32_t DigitalIOOutByte(uint16_t wPortNo, uint8_t Val) override;
  uint32_t DigitalIOClose() override;
  static bool LibraryLoaded() { return p_Handle != nullptr; }
  static void Finalize();

 private:
  uint16_t wDriveNo, wGroupNo;
  static int64_t Handle;
  static void* p_Handle;
  static uint8_t p_Count;
};

class TContecDigitalClass {
 public:
  explicit TContecDigitalClass(const std::string& DeviceName);
  TContecDigitalClass(uint16_t DriveNo, uint16_t GroupNo);
  virtual ~TContecDigitalClass();
  TContecDigitalClass(const TContecDigitalClass&) = delete;
  TContecDigitalClass& operator=(const TContecDigitalClass&) = delete;

  virtual void Assign(const TContecDigitalClass& source);
  virtual void Open();
  void Close();

  ContecDigitalDLLModeType DLLMode() const { return FState ? FState->GetContecDigitalDLLModeType() : _cd_dllWDM; }
  bool opened() const { return FState && FState->opened(); }

  uint32_t DigitalIOOpen();
  uint32_t DigitalIOInpBit(uint16_t wBitNo, uint8_t& Val);
  uint32_t DigitalIOOutBit(uint16_t wBitNo, uint8_t Val);
  uint32_t DigitalIOInpByte(uint16_t wPortNo, uint8_t& Val);
  uint32_t DigitalIOOutByte(uint16_t wPortNo, uint8_t Val);
  uint32_t DigitalIOClose();

 protected:
  std::unique_ptr<AbstractContecDigitalStateClass> FState;

 private:
  AbstractContecDigitalStateClass& State();
};
