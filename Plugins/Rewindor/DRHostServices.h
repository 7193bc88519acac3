// The seams of the recorded sections bound to the host: contexts through the
// open project and the main form, visual options and the weather through the
// host's services, and the recorder's reports through the host's message
// report. Each asks the services anew, so a project opened or closed later
// is followed; without a project each does nothing.
#pragma once

#include <memory>

#include "DRHostLink.h"

struct IZqApplicationServices;

std::unique_ptr<DRHostContexts> DRMakeHostContexts(IZqApplicationServices* aServices);
std::unique_ptr<DRHostVisualOptions> DRMakeHostVisualOptions(IZqApplicationServices* aServices);
std::unique_ptr<DRHostWeather> DRMakeHostWeather(IZqApplicationServices* aServices);
// DRReportMessage goes to the host's ReportMessage; an error as an error.
void DRBindReportMessage(IZqApplicationServices* aServices);
