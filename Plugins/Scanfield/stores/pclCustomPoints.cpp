/*
 * Ties a store's set-up and release to its lifetime and wraps its drawing in the point-sprite
 * state. Draw reads the current GL switches, sets its own, calls the store's DoDraw, and runs the
 * same clean-up whether that returns or throws. The base AddRecords feeds records one by one to
 * the store's DoAddData.
 */
#include "stores/pclCustomPoints.h"

#include "core/PointCloudSettings.h"
#include "ZqGL/ZqGLEntry.h"

// Runs after the constructors, so the virtual call reaches the store's override; from the base
// constructor it would not.
void pclCustomPointsClass::AfterConstruction() {
  TObject::AfterConstruction();
  AllocProperties();
}

void pclCustomPointsClass::BeforeDestruction() {
  FreeProperties();
  TObject::BeforeDestruction();
}

void pclCustomPointsClass::AddRecords(pclPointRecordsClass aRecords, int) {
  aRecords.Drain([this](const pclPointDataType& aRecord) {
    // DoAddData takes a non-const reference, so it gets a copy and the staged record stays
    // unchanged.
    pclPointDataType record = aRecord;
    DoAddData(record);
  });
}

void pclCustomPointsClass::Draw(TZqOpenGL* aOpenGL, PointCloudViewSettingClass& aViewSetting) {
  const auto size = static_cast<GLfloat>(aViewSetting.PointSize());
  const GLfloat attenuation[3] = {static_cast<GLfloat>(aViewSetting.PointParameterA()),
                                  static_cast<GLfloat>(aViewSetting.PointParameterB()),
                                  static_cast<GLfloat>(aViewSetting.PointParameterC())};
  glPointSize(size);
  glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
  glPointParameterf(GL_POINT_SIZE_MIN, 1.0f);
  glPointParameterf(GL_POINT_SIZE_MAX, 50.0f);

  SetIsPoint(1);
  SetPointSize(size);
  SetPointSizeLimit(1.0f, 50.0f);
  SetPointAttenuation(attenuation[0], attenuation[1], attenuation[2]);

  glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);

  // Read before the switches below change them, because restore decides from these values.
  GLboolean lighting = GL_FALSE, blend = GL_FALSE, colorMaterial = GL_FALSE;
  glGetBooleanv(GL_LIGHTING, &lighting);
  glGetBooleanv(GL_BLEND, &blend);
  glGetBooleanv(GL_COLOR_MATERIAL, &colorMaterial);

  const bool lit = aViewSetting.Lighting();
  if (lit) {
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    SetColorMode(LIGHTING_COLOR);
  } else {
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    SetColorMode(NO_LIGHTING);
  }
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);

  auto restore = [&] {
    if (blend) glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    // Undoes only what this branch changed: with lighting already on, a lit draw leaves it on.
    if (lit) {
      if (!lighting) glDisable(GL_LIGHTING);
      if (!colorMaterial) glDisable(GL_COLOR_MATERIAL);
    } else {
      if (lighting) glEnable(GL_LIGHTING);
      if (colorMaterial) glEnable(GL_COLOR_MATERIAL);
    }
    SetColorMode(LIGHTING_MATERIAL);
    SetIsPoint(0);
    glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
  };
  try {
    DoDraw(aOpenGL, aViewSetting);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}
