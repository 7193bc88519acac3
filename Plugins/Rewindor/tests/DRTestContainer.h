// Every section object a recording carries, set into one container.
#pragma once

#include "DRModelCatalogue.h"
#include "DRRecordedSections.h"
#include "DRStreamManager.h"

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
    container.SetContent(DRContentType::_drcModelManager, &models);
    container.SetContent(DRContentType::_drcModelResource, &resources);
    container.SetContent(DRContentType::_drcContextList, &contexts);
    container.SetContent(DRContentType::_drcVisualOptions, &visualOptions);
    container.SetContent(DRContentType::_drcChapterList, &chapters);
    container.SetContent(DRContentType::_drcWeatherList, &weather);
    container.SetContent(DRContentType::_drcAppendix, &appendix);
  }
};
