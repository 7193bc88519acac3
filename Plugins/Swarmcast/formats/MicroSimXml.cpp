// How the simulation model reads itself from the native and Legion XML
// files and writes itself back in the native form.
#include <cmath>
#include <filesystem>

#include "ZqCore/ZqStrings.h"
#include "formats/MicroSimXmlValues.h"
#include "model/MicroSimMaterial.h"
#include "model/MicroSimSimulationList.h"

namespace {

// Attributes left out when empty.
void AddUnlessEmpty(TAttributesImpl& aAttributes, const std::string& aName,
                    const std::string& aValue) {
  if (!aValue.empty()) aAttributes.AddAttribute(aName, aValue);
}

}  // namespace

// ---------------------------------------------------------------- small objects

TXMLObject* XML3DPointClass::ImportIt(const std::string& aLocalName,
                                      const TAttributesImpl& aAttributes) {
  // Legion positions come as "POS" and "POS_3D".
  if (aLocalName == "POS" || aLocalName == "POS_3D") return this;
  return TXMLObject::ImportIt(aLocalName, aAttributes);
}

// The text between the tags is the whole value. SwapsAxes() decides whether the second and third
// numbers change places, and GetContent asks it too, so a point survives a round trip: with
// swapping on, "1 2 3" is held as x 1, y 3, z 2 and is written as "1 2 3" again.
void XML3DPointClass::SetContent(const std::string& aText) { p_GLPoint = PointFromText(aText, SwapsAxes()); }

std::string XML3DPointClass::GetContent() { return PointToText(p_GLPoint, SwapsAxes()); }

void TransitionClass::ImportAttributes(const TAttributesImpl& aAttributes) {
  p_Activated = ReturnBool(aAttributes.GetValue("Active"));
  p_Interpolation = StringToInterpolation(aAttributes.GetValue("Interpolation"));
}

void TransitionClass::ExportAttributes(TAttributesImpl& aAttributes) {
  // Active is written in both states, while an empty Interpolation is left out.
  aAttributes.AddAttribute("Active", ReturnSringFromBool(p_Activated));
  // English whatever the UI language, so files read the same everywhere.
  AddUnlessEmpty(aAttributes, "Interpolation", InterpolationToEnglish(p_Interpolation));
}

void PropertyClass::ImportAttributes(const TAttributesImpl& aAttributes) {
  p_Name = aAttributes.GetValue("Name");
  p_Value = aAttributes.GetValue("Value");
}

void PropertyClass::ExportAttributes(TAttributesImpl& aAttributes) {
  aAttributes.AddAttribute("Name", p_Name);
  aAttributes.AddAttribute("Value", p_Value);
}

void MicroSimMaterialClass::ImportAttributes(const TAttributesImpl& aAttributes) {
  p_Name = aAttributes.GetValue("Name");
  p_FilePath = aAttributes.GetValue("FilePath");
}

void MicroSimMaterialClass::ExportAttributes(TAttributesImpl& aAttributes) {
  aAttributes.AddAttribute("Name", p_Name);
  aAttributes.AddAttribute("FilePath", p_FilePath);
}

// ---------------------------------------------------------------- states

TXMLObject* DeterminedStateClass::ImportIt(const std::string& aLocalName,
                                           const TAttributesImpl& aAttributes) {
  // A further ACTIVITY in the same state replaces the one read before. The state keeps ownership
  // and hands out a plain pointer, so the reader can fill the activity while the state lives.
  if (aLocalName == "ACTIVITY") {
    p_Activity = Create<ActivityClass>();
    return p_Activity.get();
  }
  // The native "P" and the two Legion position names end in the same member, so later code need
  // not know which format the state came from.
  if (aLocalName == "P" || aLocalName == "POS" || aLocalName == "POS_3D")
    return p_Position.ImportIt(aLocalName, aAttributes);
  if (aLocalName == "D") return p_Direction.ImportIt(aLocalName, aAttributes);
  if (aLocalName == "Transition") {
    // A repeated Transition updates the object already there, whereas properties and materials
    // below are added to lists.
    if (!p_Transition) p_Transition = Create<TransitionClass>();
    return p_Transition->ImportIt(aLocalName, aAttributes);
  }
  if (aLocalName == "Prop") {
    // The property joins the list before it reads its attributes, so the returned receiver points
    // to an object that the state already owns.
    p_Properties.push_back(Create<PropertyClass>());
    return p_Properties.back()->ImportIt(aLocalName, aAttributes);
  }
  if (aLocalName == "Material") {
    auto material = Create<MicroSimMaterialClass>();
    // The material learns its simulation before its attributes are read. A state that belongs to
    // no element leaves the link null.
    ElementClass* element = GetElement();
    material->p_parentSimulation = element ? element->GetParentSimulation() : nullptr;
    p_materials.push_back(std::move(material));
    // The local pointer is empty after the move, so the material is reached through the end of the
    // list.
    return p_materials.back()->ImportIt(aLocalName, aAttributes);
  }
  return TXMLObject::ImportIt(aLocalName, aAttributes);
}

void DeterminedStateClass::ImportAttributes(const TAttributesImpl& aAttributes) {
  ElementClass* element = GetElement();
  // A state without a readable T takes the frame time of its element, so states in a frame need
  // not repeat it. Without an element the time is 0.
  p_Time = XmlToNumber(aAttributes.GetValue("T"), element ? element->GetFrameTime() : 0);
  p_Value = aAttributes.GetValue("Val");
  p_CharAnimation = aAttributes.GetValue("Animation");
  p_lastState = ReturnBool(aAttributes.GetValue("LastState"));
  // The attribute has the opposite sense of the field: a true Invisible gives a false
  // P_visibility.
  P_visibility = !ReturnBool(aAttributes.GetValue("Invisible"));
}

void DeterminedStateClass::ExportAttributes(TAttributesImpl& aAttributes) {
  aAttributes.AddAttribute("T", XmlNumber(p_Time));
  aAttributes.AddAttribute("Val", p_Value);
  aAttributes.AddAttribute("Animation", p_CharAnimation);
  // Only the true case is written, while Val and Animation above appear even when empty.
  if (p_lastState) aAttributes.AddAttribute("LastState", "True");
}

void DeterminedStateClass::ExportChildren(XMLWriterClass& aWriter) {
  for (auto& property : p_Properties) property->ExportIt(aWriter);
  for (auto& material : p_materials) material->ExportIt(aWriter);
  p_Position.ExportIt(aWriter);
  p_Direction.ExportIt(aWriter);
  // The transition is optional and may be null; position and direction are plain members and are
  // always there to write.
  if (p_Transition) p_Transition->ExportIt(aWriter);
}

// ---------------------------------------------------------------- elements

TXMLObject* ElementClass::ImportIt(const std::string& aLocalName,
                                   const TAttributesImpl& aAttributes) {
  // A Legion entity has its type name set after the common attributes. The order matters because
  // ImportAttributes sets the type from "Type" and would overwrite the fixed name if it ran last.
  if (aLocalName == "ENTITY") {
    ImportAttributes(aAttributes);
    SetTypeName("Entity Type 1");
    return this;
  }
  // Each St opens a new state in the element's list, which then reads its own attributes.
  if (aLocalName == "St") return p_States.New()->ImportIt(aLocalName, aAttributes);
  if (aLocalName == "Prop") {
    p_Properties.push_back(Create<PropertyClass>());
    return p_Properties.back()->ImportIt(aLocalName, aAttributes);
  }
  if (aLocalName == "Transition") return Transition().ImportIt(aLocalName, aAttributes);
  // Legion places position and activity directly inside the entity, with no St around them. They
  // therefore go to the state that FirstState() gives instead of opening a new one for each tag.
  if (aLocalName == "POS" || aLocalName == "POS_3D" || aLocalName == "ACTIVITY")
    return FirstState()->ImportIt(aLocalName, aAttributes);
  return TXMLObject::ImportIt(aLocalName, aAttributes);
}

void ElementClass::ImportAttributes(const TAttributesImpl& aAttributes) {
  p_Name = aAttributes.GetValue("Name");
  p_Mesh3D = aAttributes.GetValue("Mesh3D");
  // A missing or unreadable radius becomes -1, so it can be told from a radius of 0 in the file.
  p_AutoDrawPropRadius = XmlToNumber(aAttributes.GetValue("AutoDrawPropRadius"), -1);
  // XmlToID gives -1 for a missing or bad ID. FrameClass::ImportIt relies on that when it has to
  // build a name from the ID.
  p_ID = XmlToID(aAttributes.GetValue("ID"));
  SetTypeName(aAttributes.GetValue("Type"));
  p_Description = aAttributes.GetValue("Description");
  p_Loop = ReturnBool(aAttributes.GetValue("Loop"));
}

void ElementClass::ExportAttributes(TAttributesImpl& aAttributes) {
  aAttributes.AddAttribute("Name", p_Name);
  aAttributes.AddAttribute("Mesh3D", p_Mesh3D);
  aAttributes.AddAttribute("AutoDrawPropRadius", XmlNumber(p_AutoDrawPropRadius));
  aAttributes.AddAttribute("ID", IntToStr(p_ID));
  aAttributes.AddAttribute("Type", GetTypeName());
  aAttributes.AddAttribute("Description", p_Description);
  if (p_Loop) aAttributes.AddAttribute("Loop", "True");
}

void ElementClass::ExportChildren(XMLWriterClass& aWriter) {
  for (auto& property : p_Properties) property->ExportIt(aWriter);
  // The element's own transition is optional and is skipped when null. The states follow in list
  // order, after the properties that belong to the element as a whole.
  if (p_transition) p_transition->ExportIt(aWriter);
  for (int i = 0; i < p_States.Count(); ++i) p_States.GetState(i)->ExportIt(aWriter);
}

void ImageElementClass::ImportAttributes(const TAttributesImpl& aAttributes) {
  // The base attributes are read first and the image location is added to them; ExportAttributes
  // below keeps the same split.
  ElementClass::ImportAttributes(aAttributes);
  p_imageLocation = aAttributes.GetValue("ImgLocation");
}

void ImageElementClass::ExportAttributes(TAttributesImpl& aAttributes) {
  ElementClass::ExportAttributes(aAttributes);
  AddUnlessEmpty(aAttributes, "ImgLocation", p_imageLocation);
}

// ---------------------------------------------------------------- frames

TXMLObject* FrameClass::ImportIt(const std::string& aLocalName, const TAttributesImpl& aAttributes) {
  // ImportAttributes sets time from "Time", so the Legion value must be stored after it or it
  // would be lost. A TIME of "01:02:03" becomes 3723 seconds.
  if (aLocalName == "FRAME") {
    ImportAttributes(aAttributes);
    time = LegionTimeOfDay(aAttributes.GetValue("TIME"));
    return this;
  }
  // The tag selects the class name handed to NewElement. Legion's ENTITY becomes a moving element,
  // and an unknown tag leaves kind null so that no element is made for it.
  const char* kind = aLocalName == "MovingElmt" || aLocalName == "ENTITY" ? "MovingElementClass"
                     : aLocalName == "FixedElmt"                          ? "FixedElementClass"
                     : aLocalName == "ImgElmt"                            ? "ImageElementClass"
                                                                          : nullptr;
  if (!kind) return TXMLObject::ImportIt(aLocalName, aAttributes);
  ElementClass* element = NewElement(kind);
  // The element reads its attributes before the naming below, which needs both p_Name and p_ID.
  // The receiver is kept aside because it has to be returned after the naming.
  TXMLObject* receiver = element->ImportIt(aLocalName, aAttributes);
  // An element without a name is called after its ID, so ID 7 gives "7". When the ID is negative,
  // the name is "Elt - " and the element count.
  if (element->p_Name.empty())
    element->p_Name = element->p_ID >= 0 ? IntToStr(element->p_ID) : "Elt - " + IntToStr(GetCount());
  // This comes last so that generated names go through the same step as names from the file.
  element->p_Name = UniqueReadName(element->p_Name);
  return receiver;
}

void FrameClass::ImportAttributes(const TAttributesImpl& aAttributes) {
  time = XmlToNumber(aAttributes.GetValue("Time"));
  // A missing Length reads as 0 and not as NaN, the value that ExportAttributes treats as no
  // duration.
  duration = XmlToNumber(aAttributes.GetValue("Length"));
}

void FrameClass::ExportAttributes(TAttributesImpl& aAttributes) {
  aAttributes.AddAttribute("Time", XmlNumber(time));
  // NaN stands for a duration that is not known, and the attribute is then left out.
  if (!std::isnan(duration)) aAttributes.AddAttribute("Length", XmlNumber(duration));
}

void FrameClass::ExportChildren(XMLWriterClass& aWriter) {
  for (auto& element : elementlist) element->ExportIt(aWriter);
}

TXMLObject* FramesClass::ImportIt(const std::string& aLocalName, const TAttributesImpl& aAttributes) {
  if (aLocalName == "Frame" || aLocalName == "FRAME") {
    // AddFrame must put the new frame at the end, because the next line takes framelist.back() to
    // be that frame. Its time is still unread at this point, so the list cannot be ordered by time
    // here.
    AddFrame(Create<FrameClass>());
    return framelist.back()->ImportIt(aLocalName, aAttributes);
  }
  return TXMLObject::ImportIt(aLocalName, aAttributes);
}

void FramesClass::ExportChildren(XMLWriterClass& aWriter) {
  for (auto& frame : framelist) frame->ExportIt(aWriter);
}

// ---------------------------------------------------------------- simulations

TXMLObject* SimulationClass::ImportIt(const std::string& aLocalName,
                                      const TAttributesImpl& aAttributes) {
  // These tags only group others. Returning this keeps the simulation as receiver, so the tags
  // inside them come back to this method.
  if (aLocalName == "Elements" || aLocalName == "Transformations") return this;
  // Native files wrap their frames in Frames, while Legion frames arrive directly as FRAME;
  // p_Frames handles both.
  if (aLocalName == "Frames" || aLocalName == "FRAME") return p_Frames->ImportIt(aLocalName, aAttributes);
  // One Units tag sets all three units. A word that matches nothing becomes radian, metre or
  // second, whatever the unit was before.
  if (aLocalName == "Units") {
    p_BasicTransform->angularUnit = WordToAngularUnit(aAttributes.GetValue("AngularUnit"));
    p_LengthUnit = WordToLengthUnit(aAttributes.GetValue("LengthUnit"));
    p_TimeUnit = WordToTimeUnit(aAttributes.GetValue("TimeUnit"));
    return this;
  }
  if (aLocalName == "TemporalTrans") {
    double scale = XmlToNumber(aAttributes.GetValue("Scale"));
    // A missing or unreadable Scale reads as 0, which would collapse all times to one moment, so 0
    // is replaced by 1. Other values, such as 2.5, are kept.
    p_TimeScale = scale == 0 ? 1 : scale;
    p_TimeStart = XmlToNumber(aAttributes.GetValue("Offset"));
    return this;
  }
  if (aLocalName == "SpatialTrans") {
    p_BasicTransform->SetScale(XmlToNumber(aAttributes.GetValue("Scale")));
    return this;
  }
  if (aLocalName == "Rotation") {
    // The angles are stored as they stand in the file, with no conversion to the angular unit. A
    // missing angle is 0.
    p_BasicTransform->p_rotation = GLPointType{
        static_cast<float>(XmlToNumber(aAttributes.GetValue("AngleRotationX"))),
        static_cast<float>(XmlToNumber(aAttributes.GetValue("AngleRotationY"))),
        static_cast<float>(XmlToNumber(aAttributes.GetValue("AngleRotationZ"))), 0};
    return this;
  }
  if (aLocalName == "Center") return p_SimulationCenter->ImportIt(aLocalName, aAttributes);
  if (aLocalName == "Translation") return p_Translation->ImportIt(aLocalName, aAttributes);
  return TXMLObject::ImportIt(aLocalName, aAttributes);
}

void SimulationClass::ImportAttributes(const TAttributesImpl& aAttributes) {
  p_Name = aAttributes.GetValue("Name");
  p_Description = aAttributes.GetValue("Description");
  p_Duration = XmlToNumber(aAttributes.GetValue("Length"));
}

void SimulationClass::ExportAttributes(TAttributesImpl& aAttributes) {
  AddUnlessEmpty(aAttributes, "Name", p_Name);
  AddUnlessEmpty(aAttributes, "Description", p_Description);
  aAttributes.AddAttribute("Length", XmlNumber(p_Duration));
}

void SimulationClass::ExportChildren(XMLWriterClass& aWriter) {
  TAttributesImpl units;
  units.AddAttribute("AngularUnit", AngularUnitWord(p_BasicTransform->angularUnit));
  units.AddAttribute("LengthUnit", LengthUnitWord(p_LengthUnit));
  units.AddAttribute("TimeUnit", TimeUnitWord(p_TimeUnit));
  // Units carries attributes only, so it is closed at once.
  aWriter.StartElement("Units", units);
  aWriter.EndElement("Units");
  // A simulation that still has frames writes them and stops here. Without this return the
  // elements would be written a second time below.
  if (p_Frames->count() > 0) {
    p_Frames->ExportIt(aWriter);
    return;
  }
  // Merged simulations are written as one frame spanning the whole run.
  aWriter.StartElement("Frames", {});
  TAttributesImpl frame;
  // The frame starts at 0 and takes the simulation's duration, so a run of 12.5 gives Time 0 and
  // Length 12.5. Length is left out while the duration is NaN.
  frame.AddAttribute("Time", XmlNumber(0));
  if (!std::isnan(p_Duration)) frame.AddAttribute("Length", XmlNumber(p_Duration));
  aWriter.StartElement("Frame", frame);
  // ExportChildren is called instead of ExportIt because the Frame tag around the elements has
  // already been written by hand.
  p_Elements->ExportChildren(aWriter);
  aWriter.EndElement("Frame");
  aWriter.EndElement("Frames");
}

// ---------------------------------------------------------------- list

TXMLObject* SimulationListClass::ImportIt(const std::string& aLocalName,
                                          const TAttributesImpl& aAttributes) {
  // The root tag fixes the format for the simulations below it and restarts the count, so
  // positions are numbered from 0 within each file.
  if (aLocalName == "Simulations") {
    p_currentFileFormat = _Quorvel;
    p_CurrentSimulationIndexInFile = 0;
    return this;
  }
  // A Legion file has no Simulation tag, so its root creates the simulation that the following
  // FRAME tags fill.
  if (aLocalName == "LEGION_ANIMATION") {
    p_currentFileFormat = _LEGION_XML;
    CreateSimulation()->SetFileFormat(_LEGION_XML);
    return this;
  }
  if (aLocalName == "Simulation") {
    // The position is counted before the filter, so skipped simulations use up a number too. With
    // 1 requested, the first gets position 0 and is passed over, and the second gets 1 and is
    // loaded; -1 loads them all.
    int position = p_CurrentSimulationIndexInFile++;
    if (p_LoadSimulationIndexInFile != -1 && p_LoadSimulationIndexInFile != position) return nullptr;
    auto simulation = Create<SimulationClass>();
    simulation->SetFileFormat(p_currentFileFormat);
    TXMLObject* receiver = simulation->ImportIt(aLocalName, aAttributes);
    // The new simulation is not in the list yet, so Count() leaves it out: an unnamed one read
    // into an empty list becomes "Simulation - 0".
    if (simulation->GetName().empty()) simulation->SetName("Simulation - " + IntToStr(Count()));
    simulation->SetSimulationIndexInFile(position);
    // The name is settled before the simulation joins the list, so it is not compared with itself.
    // The receiver stays valid afterwards because the move hands over ownership and leaves the
    // object in place.
    simulation->SetName(UniqueSimulationName(simulation->GetName()));
    AddSimulation(std::move(simulation));
    return receiver;
  }
  if (aLocalName == "FRAME") {
    // Only a simulation of this file takes the frames, never one held before.
    if (Count() <= p_CountBeforeRead) CreateSimulation();
    // The last simulation is the one made by the Legion root or by the line above, and later
    // frames of the file find it again here.
    SimulationClass* simulation = p_List.back().get();
    simulation->SetFileFormat(p_currentFileFormat);
    // Set again at each frame with the same result: the file name without its folder, so
    // "runs/station.xml" gives "station.xml".
    simulation->SetName(std::filesystem::path(fileFullPath).filename().string());
    return simulation->ImportIt(aLocalName, aAttributes);
  }
  return TXMLObject::ImportIt(aLocalName, aAttributes);
}

void SimulationListClass::ExportChildren(XMLWriterClass& aWriter) {
  for (auto& simulation : p_List) simulation->ExportIt(aWriter);
}
