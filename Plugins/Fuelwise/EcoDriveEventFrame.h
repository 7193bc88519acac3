// The "ECO Drive" page of the host's scenario event editor: four
// owner-drawn boxes choosing the event's border models, kept on the event
// as its "Fuelwise.DistanceModelList" procedure.
#pragma once

#include <vector>

#include "EcoDriveUtils.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

struct IZqEvent;
struct IZqModelInstance;
struct IZqDBObject;

class TEcoDriveEvent : public TFrame {
 public:
  // The event must be given.
  TEcoDriveEvent(TComponent* owner, IZqEvent* event);

  // Each box: "No model", then "Model" for every scriptable instance; the
  // stored model selected, item 0 when it is gone.
  void UpdateComboBoxItems();
  void ComboBoxModelChange(TComboBox* box);
  void ComboBoxModelDrawItem(TComboBox* box, int index, const TRect& rect);
  // Instances listed here that show `replaced` take `replacing`.
  void ReplaceMergedResources(IZqDBObject* replaced, IZqDBObject* replacing);

  const GUIDArray& ModelGUIDList() const { return modelGUIDList; }
  // The instance of a box's item; nullptr for "No model".
  IZqModelInstance* InstanceOfItem(int index) const;

  TGroupBox* GroupBox1;
  TComboBox* ComboBoxModel1;
  TComboBox* ComboBoxModel2;
  TComboBox* ComboBoxModel3;
  TComboBox* ComboBoxModel4;

 private:
  IZqEvent* p_Event;
  std::vector<IZqModelInstance*> p_ModelInstances;
  TComboBox* comboBoxes[BORDER_MODEL_COUNT];
  GUIDArray modelGUIDList{};
};

// The instance's GUID through the host's persistent-object interface; zero
// when it answers none.
TGUID ModelInstanceGUID(IZqModelInstance* instance);
