/*
 * Builds four owner-drawn model boxes for one scenario event and writes each choice straight back
 * to that event. The constructor first loads the stored GUIDs, then lists the open project's
 * scriptable instances, and UpdateComboBoxItems joins the two to select items. From then on a
 * change runs through InstanceOfItem to a GUID, into modelGUIDList, and out again as a whole new
 * procedure. Box i, GUID slot i and field ComboBoxModel(i+1) stand for the same border throughout.
 */
#include "EcoDriveEventFrame.h"

#include "FuelwiseTexts.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqDrawing.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqModels.h"
#include "ZqPluginCore/ZqScenario.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

constexpr int ITEM_HEIGHT = 74;
constexpr int BOX_WIDTH = 110;

}  // namespace

TGUID ModelInstanceGUID(IZqModelInstance* instance) {
  auto* object = Supports<IZqDBObject>(instance);
  return object ? object->GetGUID() : TGUID{};
}

TEcoDriveEvent::TEcoDriveEvent(TComponent* owner, IZqEvent* event) : TFrame(owner), p_Event(event) {
  ZQ_ASSERT(event != nullptr);
  SetName("EcoDriveEvent");
  SetBounds(0, 0, 4 * (BOX_WIDTH + 8) + 16, 120);
  GroupBox1 = CreateComponent<TGroupBox>(this);
  GroupBox1->SetName("GroupBox1");
  GroupBox1->SetParent(this);
  GroupBox1->SetBounds(4, 4, GetWidth() - 8, 110);
  GroupBox1->SetCaption(FuelwiseText(154));
  TComboBox** fields[] = {&ComboBoxModel1, &ComboBoxModel2, &ComboBoxModel3, &ComboBoxModel4};
  for (int i = 0; i < BORDER_MODEL_COUNT; ++i) {
    TComboBox* box = CreateComponent<TComboBox>(this);
    box->SetName("ComboBoxModel" + std::to_string(i + 1));
    box->SetParent(GroupBox1);
    box->SetBounds(8 + i * (BOX_WIDTH + 8), 20, BOX_WIDTH, ITEM_HEIGHT + 6);
    box->SetStyle(csOwnerDrawFixed);
    box->SetItemHeight(ITEM_HEIGHT);
    box->OnChange = [this, box](TObject*) { ComboBoxModelChange(box); };
    box->OnDrawItem = [this, box](TWinControl*, int index, const TRect& rect, TOwnerDrawState) {
      ComboBoxModelDrawItem(box, index, rect);
    };
    *fields[i] = box;
    // The same box is kept twice: under its named field, and by index so that it lines up with its
    // slot in modelGUIDList.
    comboBoxes[i] = box;
  }

  TZqEventProcedure procedure;
  // The stored list is read before the boxes are filled, because UpdateComboBoxItems selects from
  // it. An event without this procedure keeps four zero GUIDs, so its boxes start at item 0.
  if (p_Event->GetProcedureCountByName(DISTANCE_MODEL_PROCEDURE) > 0 &&
      p_Event->GetProcedureByName(DISTANCE_MODEL_PROCEDURE, procedure) && procedure.Size() > 0)
    modelGUIDList = GUIDArrayFromProcedure(procedure.Data.data(), procedure.Size());

  if (IZqProjectForRoad* project = ZqOpenProject())
    for (int i = 1; i <= project->GetModelInstanceCount(); ++i)
      if (IZqModelInstance* instance = project->GetModelInstance(i); instance && instance->IsScriptable())
        p_ModelInstances.push_back(instance);
  UpdateComboBoxItems();
}

// Item 0 is the "no model" entry, so items sit one above the vector index: item 3 is
// p_ModelInstances[2]. An unselected box (-1) and an index past the end also give nullptr.
IZqModelInstance* TEcoDriveEvent::InstanceOfItem(int index) const {
  if (index < 1 || static_cast<size_t>(index) > p_ModelInstances.size()) return nullptr;
  return p_ModelInstances[static_cast<size_t>(index - 1)];
}

void TEcoDriveEvent::UpdateComboBoxItems() {
  for (int i = 0; i < BORDER_MODEL_COUNT; ++i) {
    TComboBox* box = comboBoxes[i];
    TStrings& items = box->GetItems();
    items.Clear();
    items.Add(FuelwiseText(152));
    for (size_t m = 0; m < p_ModelInstances.size(); ++m) items.Add("Model");
    int selected = 0;
    // A zero GUID names no model, even beside an instance that has none.
    if (modelGUIDList[i] != TGUID{})
      for (size_t m = 0; m < p_ModelInstances.size(); ++m)
        if (ModelInstanceGUID(p_ModelInstances[m]) == modelGUIDList[i]) {
          selected = static_cast<int>(m) + 1;
          break;
        }
    box->SetItemIndex(selected);
  }
}

void TEcoDriveEvent::ComboBoxModelChange(TComboBox* box) {
  if (!p_Event) return;
  for (int i = 0; i < BORDER_MODEL_COUNT; ++i) {
    if (comboBoxes[i] != box) continue;
    const int index = box->GetItemIndex();
    // Leaving before RemoveProcedure keeps the stored list intact when the box has no selection.
    if (index < 0) return;
    p_Event->RemoveProcedure(DISTANCE_MODEL_PROCEDURE);
    IZqModelInstance* instance = InstanceOfItem(index);
    modelGUIDList[i] = instance ? ModelInstanceGUID(instance) : TGUID{};
    // One changed box rewrites the four slots together, so the other three choices survive the
    // removal above. Choosing "no model" everywhere still stores a list, of zero GUIDs.
    const std::vector<uint8_t> bytes = GUIDArrayToBytes(modelGUIDList);
    p_Event->AddProcedure(DISTANCE_MODEL_PROCEDURE, bytes.data(), static_cast<int>(bytes.size()));
    return;
  }
}

void TEcoDriveEvent::ComboBoxModelDrawItem(TComboBox* box, int index, const TRect& rect) {
  TZqCanvas* canvas = box->GetCanvas();
  if (!canvas) return;
  IZqModelInstance* instance = InstanceOfItem(index);
  if (!instance) {
    // The item's own text is drawn just for entries without an instance; a model's entry shows its
    // picture and name instead of the text "Model".
    std::string text = index >= 0 && index < box->GetItems().GetCount() ? box->GetItems()[index] : std::string();
    DrawBitmapInRect(nullptr, text, *canvas, rect, true);
    return;
  }
  Owned<TBitmap> picture = ZqModelInstancePicture(*instance);
  DrawBitmapInRect(picture.get(), instance->GetName(), *canvas, rect, true);
}

void TEcoDriveEvent::ReplaceMergedResources(IZqDBObject* replaced, IZqDBObject* replacing) {
  for (IZqModelInstance* instance : p_ModelInstances) ZqReplaceMergedResource(*instance, replaced, replacing);
}
