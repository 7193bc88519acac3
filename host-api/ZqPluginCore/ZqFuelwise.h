// What Fuelwise offers other plug-ins through the host: its logging links,
// the live panel and the result viewers.
#pragma once

#include "ZqPluginCore/ZqBase.h"

struct ZQ_API IZqFuelwise : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{DC0200DE-D46B-4D29-8235-DCE80CD576E3}");
  // Logging follows the start and stop of driving, of a scenario.
  virtual bool GetLinkDrive() = 0;
  virtual void SetLinkDrive(bool value) = 0;
  virtual bool GetLinkScenario() = 0;
  virtual void SetLinkScenario(bool value) = 0;
  // Logs are saved under an automatic name instead of asking.
  virtual bool GetAutoSave() = 0;
  virtual void SetAutoSave(bool value) = 0;
  virtual bool GetEcoDrivePanelVisible() = 0;
  virtual void SetEcoDrivePanelVisible(bool value) = 0;
  // Whether a viewer opens after a save (true at every load).
  virtual bool GetShowViewerEnabled() = 0;
  virtual void SetShowViewerEnabled(bool value) = 0;
  // Opened at the host's next pump, on the last saved log.
  virtual void ShowNormarlViewer() = 0;
  virtual void ShowRankingViewer() = 0;
};
