// The property functions the sample renderer registers for each view: the
// host asks them for the value of a rendering property of an object.
#pragma once

#include <cstdint>

#include "ZqPluginCore/ZqDBObject.h"
#include "ZqPluginCore/ZqRoads.h"
#include "core/CustomShaderSampleRenderingProperty.h"

struct IZqApplicationServices;

// The kind of an object by its host class name; NO_INSTANCE_TYPE for none.
uint8_t SearchInstanceType(IZqDBObject* aObject);
// The model group of a model resource; 0 ("Unknown") for anything else.
ModelGroupType SearchModelGroup(IZqDBObject* aModel);

// Property indexes: 0 to 3 stored, 4 speed, 5 acceleration, 6 eye distance,
// 7 terrain height, 8 soft or hard mark.
double FuncRenderingPropertyDefault(int32_t aIndex);
// True when a value was supplied. The services give the driven car, the 3D
// view and the project.
bool FuncRenderingPropertyForInstance(IZqDBObject* aObject, IZqDBObject* aModel, int32_t aIndex, double& aValue,
                                      IZqApplicationServices* aServices);
bool FuncRenderingPropertyForRoadPart(IZqRoad* aRoad, IZqRoadThing* aRoadThing, TRoadPart aPart, int32_t aIndex,
                                      double& aValue);
