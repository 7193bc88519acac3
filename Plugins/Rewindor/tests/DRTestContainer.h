// Every section object a recording carries, set into one container.
#pragma once

#include "DRModelCatalogue.h"
#include "DRRecordedSections.h"
#include "DRStreamManager.h"

// Gathers the seven section objects as plain members and hands their addresses to the stream
// container in the constructor, so a test can work on one section directly or on the whole set.
struct DRTestContainer {
  DRModelCollectionClass models;
  DRModelResourceCollectionClass resources;
  DRContextListClass contexts;
  DRVisualOptionsCollectionClass visualOptions;
  DRChapterListClass chapters;
  DRWeatherListClass weather;
  DRAppendixClass appendix;
  DRStreamContainerClass container;
  DRTestContainer() {
    container.SetContents({&models, &resources, &contexts, &visualOptions, &chapters, &weather, &appendix});
  }
};
