/*
 * Adapts the host's services to the small interfaces the recorder works through. An adapter holds
 * only the services pointer, which it does not own, and finds its target again on each call, so no
 * project, form or weather pointer outlives the call that fetched it. When the target is absent,
 * writes are dropped and reads give zero, false or an empty GUID, or leave the caller's structs as
 * they were. The services must outlive the adapters and the bound report.
 */
#include "DRHostServices.h"

#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqScenario.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqViewOptions.h"
#include "ZqPluginCore/ZqWeather.h"

namespace {

class DRServiceContexts : public DRHostContexts {
 public:
  explicit DRServiceContexts(IZqApplicationServices* aServices) : p_Services(aServices) {}
  int32_t GetContextCount() override {
    IZqProjectForRoad* project = ZqOpenProject(p_Services);
    return project ? project->GetContextCount() : 0;
  }
  // An index for which the project gives no context yields the same empty GUID as having no
  // project, so a caller cannot tell the two apart.
  TGUID GetContextGUID(int32_t aIndex) override {
    IZqProjectForRoad* project = ZqOpenProject(p_Services);
    IZqContext* context = project ? project->GetContext(aIndex) : nullptr;
    return context ? context->GetGUID() : TGUID{};
  }
  // The switch goes through the main form, not the project, so it needs no open project here; the
  // index is passed on unchecked.
  void SetCurrentContext(int32_t aIndex) override {
    if (IZqMainForm* form = p_Services ? p_Services->GetMainForm() : nullptr) form->SetCurrentContext(aIndex);
  }

 private:
  IZqApplicationServices* p_Services;
};

class DRServiceVisualOptions : public DRHostVisualOptions {
 public:
  explicit DRServiceVisualOptions(IZqApplicationServices* aServices) : p_Services(aServices) {}
  bool GetOption(int32_t aOption) override {
    IZqVisualOptionsRoot* options = p_Services ? p_Services->GetVisualOptions() : nullptr;
    return options && options->GetOption(aOption);
  }
  void SetOption(int32_t aOption, bool aValue) override {
    if (IZqVisualOptionsRoot* options = p_Services ? p_Services->GetVisualOptions() : nullptr)
      options->SetOption(aOption, aValue);
  }

 private:
  IZqApplicationServices* p_Services;
};

class DRServiceWeather : public DRHostWeather {
 public:
  explicit DRServiceWeather(IZqApplicationServices* aServices) : p_Services(aServices) {}
  // Without a weather object both structs keep what the caller put in them, so they should hold
  // sensible values before the call.
  void GetSettings(DRWeatherSetting& aWeather, DRWiperSetting& aWiper) override {
    IZqWeather* w = Weather();
    if (!w) return;
    // The braces fill the struct by position, so this order must follow the field declarations;
    // two floats swapped here would still compile.
    aWeather = {w->GetRain(),          w->GetHeaviness(),          w->GetFlakeSize(),
                w->GetNoiseSize(),     w->GetThickness(),          w->GetDrawSnowParicles(),
                w->GetUseSnowTexture(), w->GetWiperStatus()};
    // Also by position: origin 1 lands in wiperOrigin_x and origin 2 in wiperOrigin_y, matching
    // the indices SetSettings writes back.
    aWiper = {w->GetCustomWiperSpeed(),         w->GetWiperMaxAngle(),        w->GetWiperOrigin(1),
              w->GetWiperOrigin(2),             w->GetCustomWiperIntervalRatio(), w->GetWiperOuterLengthRatio(),
              w->GetWiperInnerLengthRatio(),    w->GetWiperAlphaRatio(),      w->GetWiperDrawTwo(),
              w->GetWiperDistance(),            w->GetWiperShape(),           w->GetWiperVerticalAngle(),
              w->GetWiperDistanceFromEye()};
  }
  void SetSettings(const DRWeatherSetting& aWeather, const DRWiperSetting& aWiper) override {
    IZqWeather* w = Weather();
    if (!w) return;
    w->SetRain(aWeather.rain);
    w->SetHeaviness(aWeather.heaviness);
    w->SetFlakeSize(aWeather.flakeSize);
    w->SetNoiseSize(aWeather.noiseSize);
    w->SetThickness(aWeather.thickness);
    w->SetDrawSnowParicles(aWeather.drawSnowParicles);
    w->SetUseSnowTexture(aWeather.useSnowTexture);
    w->SetWiperStatus(aWeather.wiperStatus);
    w->SetCustomWiperSpeed(aWiper.customWiperSpeed);
    w->SetWiperMaxAngle(aWiper.wiperMaxAngle);
    w->SetWiperOrigin(1, aWiper.wiperOrigin_x);
    w->SetWiperOrigin(2, aWiper.wiperOrigin_y);
    w->SetCustomWiperIntervalRatio(aWiper.customWiperIntervalRatio);
    w->SetWiperOuterLengthRatio(aWiper.wiperOuterLengthRatio);
    w->SetWiperInnerLengthRatio(aWiper.wiperInnerLengthRatio);
    w->SetWiperAlphaRatio(aWiper.wiperAlphaRatio);
    w->SetWiperDrawTwo(aWiper.wiperDrawTwo);
    w->SetWiperDistance(aWiper.wiperDistance);
    w->SetWiperShape(aWiper.wiperShape);
    w->SetWiperVerticalAngle(aWiper.wiperVerticalAngle);
    w->SetWiperDistanceFromEye(aWiper.wiperDistanceFromEye);
  }
  // Changes the status alone, through the same setter SetSettings uses, and leaves the other
  // weather and wiper values as they are.
  void SetWipersStatus(uint8_t aStatus) override {
    if (IZqWeather* w = Weather()) w->SetWiperStatus(aStatus);
  }

 private:
  // Null when there is no project or it has no weather; the callers above test for it before use.
  IZqWeather* Weather() const {
    IZqProjectForRoad* project = ZqOpenProject(p_Services);
    return project ? project->GetWeather() : nullptr;
  }
  IZqApplicationServices* p_Services;
};

}  // namespace

std::unique_ptr<DRHostContexts> DRMakeHostContexts(IZqApplicationServices* aServices) {
  return std::make_unique<DRServiceContexts>(aServices);
}

std::unique_ptr<DRHostVisualOptions> DRMakeHostVisualOptions(IZqApplicationServices* aServices) {
  return std::make_unique<DRServiceVisualOptions>(aServices);
}

std::unique_ptr<DRHostWeather> DRMakeHostWeather(IZqApplicationServices* aServices) {
  return std::make_unique<DRServiceWeather>(aServices);
}

void DRBindReportMessage(IZqApplicationServices* aServices) {
  // Null services unbind: the empty function makes later messages go to standard error.
  if (!aServices) {
    DRSetReportMessage(nullptr);
    return;
  }
  // The lambda keeps the raw pointer, so bind null before the services go away. Only the
  // recorder's error kind is translated; other numbers reach the host unchanged.
  DRSetReportMessage([aServices](int aKind, const std::string& aText) {
    aServices->ReportMessage(aKind == DRReportKindError ? ZQ_REPORT_ERROR : aKind, aText);
  });
}
