/*
 * Runs the main window: a button bar above tabbed frames for clouds, roads, sections, locations,
 * pictures and regions, fed from one model set from outside. A change in a frame arrives at a
 * handler set by ConnectEvents, which usually ends in UpdateEditors; that refreshes the other
 * frames while events are off. The tables hold the current cloud and road, the road slider holds
 * the current plane or line item, and the reference points near that plane are cached. Mouse
 * events of the 3D view pick points, which sets reference points, changes the current object or
 * moves the highlighted hot spot.
 */
#include "windows/PointCloudMainForm.h"

#include <algorithm>
#include <cmath>

#include "Vcl/Clipbrd.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqGL/ZqGLHelpers.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/PointCloudModel.h"
#include "core/PointCloudSettings.h"
#include "core/PointCloudUtils.h"
#include "model/pclEvent.h"
#include "core/pclMessage.h"
#include "model/pclPointCloudProxy.h"
#include "pictures/pclConfiguratinFile.h"
#include "pictures/pclConfiguratinReader.h"
#include "planes/PointsPlane.h"
#include "roads/PCLRoad.h"
#include "roads/PCLUserReferencePoint.h"
#include "roads/PointsLine.h"
#include "windows/CreateNewTerrainPatchForm.h"
#include "windows/F_AnalysisProjectTable.h"
#include "windows/F_PCLViewSettingEditor.h"
#include "windows/F_PointCloudTable.h"
#include "windows/F_pclConfigurationEditor.h"
#include "windows/F_pclLocationTable.h"
#include "windows/F_pclPictureTable.h"
#include "core/pclRenderOption.h"
#include "windows/F_RoadSlider.h"
#include "windows/F_RoadTable.h"
#include "windows/F_SectionTable.h"
#include "windows/F_pclRegionTable.h"
#include "windows/PCLSettingsEditorForm.h"
#include "windows/pclWindowUtils.h"

// Stores a factory instead of creating a window. The form gets its host right after creation, so
// the frames that need the host have it before the caller receives the window.
void ScanfieldInstallMainForm() {
  ScanfieldMainFormHook() = [](TComponent* aOwner, IScanfieldWindowHost& aHost) -> IScanfieldMainWindow* {
    auto* form = CreateComponent<TFormPointCloudMain>(aOwner);
    form->SetWindowHost(&aHost);
    return form;
  };
}

namespace {

// The plug-in object makes the window through its hook, on first use.
const bool registered = [] {
  // Runs while a namespace-scope constant is initialised, so the hook gets set without an explicit
  // call. The constant's value has no meaning of its own.
  ScanfieldInstallMainForm();
  return true;
}();

// Returns null when the services, the main form or its view is missing, so callers must test the
// result.
TZqOpenGL* Host3DView() {
  IZqMainForm* mainForm = theApplicationServices ? theApplicationServices->GetMainForm() : nullptr;
  return mainForm ? mainForm->GetOpenGL() : nullptr;
}

void Changed3DView() {
  if (TZqOpenGL* view = Host3DView()) view->Changed();
}

bool IsPresentation() { return theApplicationServices && theApplicationServices->IsPresentationMode(); }


}  // namespace

TFormPointCloudMain::TFormPointCloudMain(TComponent* owner) : TForm(owner) {
  SetName("FormPointCloudMain");
  SetBorderIcons({biSystemMenu, biMaximize});
  SetPosition(poDesigned);
  SetClientWidth(1166);
  SetClientHeight(323);
  SetConstraints({1067, 361, 0, 0});

  // The panel and the thin line below it are aligned to the top, and the page control later fills
  // what remains. The given bounds are only the starting layout.
  PanelTop = CreateControl<TPanel>(this, this, "PanelTop", 0, 0, 1166, 34);
  PanelTop->SetAlign(alTop);
  PanelTop->SetBevelOuter(bvNone);
  BevelTop = CreateControl<TBevel>(this, this, "BevelTop", 0, 34, 1166, 2);
  BevelTop->SetAlign(alTop);
  BevelTop->SetShape(bsTopLine);

  auto imageButton = [this](const std::string& aName, int aLeft, int aWidth) {
    auto* button = CreateControl<TZqUltimateButton>(this, PanelTop, aName, aLeft, 4, aWidth, 26);
    button->SetLayout(blGlyphLeft);
    return button;
  };
  btnOpenFiles = imageButton("btnOpenFiles", 4, 120);
  btnNewRoad = imageButton("btnNewRoad", 128, 160);
  btnNewTerrainPatch = imageButton("btnNewTerrainPatch", 292, 160);
  // The right-hand buttons are placed from the right edge with gaps of 4: colour mapping starts at
  // 857 and ends at 964, settings runs from 968 to 1078, and help from 1082 to 1162, which leaves
  // 4 up to 1166. A changed width has to be changed in the sums of the buttons to its left too.
  btnHelp = imageButton("btnHelp", 1166 - 4 - 80, 80);
  btnSettings = imageButton("btnSettings", 1166 - 8 - 80 - 110, 110);
  BtnColorMapping = CreateControl<TButton>(this, PanelTop, "BtnColorMapping", 1166 - 12 - 80 - 110 - 107, 4, 107, 26);
  // Anchoring to the right keeps these distances when the window is widened; the buttons on the
  // left stay where they are.
  for (TControl* right : std::initializer_list<TControl*>{btnHelp, btnSettings, BtnColorMapping})
    right->SetAnchors({akTop, akRight});
  NewAnalysisProjectbtn = CreateControl<TButton>(this, PanelTop, "NewAnalysisProjectbtn", 460, 4, 120, 26);
  NewAnalysisProjectbtn->SetCaption("New Analysis Project");
  NewAnalysisProjectbtn->SetVisible(false);

  PageControl = CreateControl<TPageControl>(this, this, "PageControl", 0, 36, 1166, 287);
  PageControl->SetAlign(alClient);
  PageControl->SetTabWidth(100);
  auto page = [this](const std::string& aName) {
    auto* sheet = CreateComponent<TTabSheet>(this);
    sheet->SetName(aName);
    sheet->SetPageControl(PageControl);
    return sheet;
  };
  TabSheetPointCloud = page("TabSheetPointCloud");
  TabSheetRoad = page("TabSheetRoad");
  TabSheetSection = page("TabSheetSection");
  TabSheetConfiguration = page("TabSheetConfiguration");
  TabSheetLocation = page("TabSheetLocation");
  TabSheetPicture = page("TabSheetPicture");
  TabSheetRegion = page("TabSheetRegion");
  TabSheetRenderOption = page("TabSheetRenderOption");
  AnalysisProjects = page("AnalysisProjects");
  AnalysisProjects->SetTabVisible(false);

  FramePointCloudTable = CreateControl<TFramePointCloudTable>(this, TabSheetPointCloud, "FramePointCloudTable", 0, 0,
                                                              1158, 259);
  FramePointCloudTable->SetAlign(alClient);
  // The slider takes a strip of 26 at the bottom and the table the remaining 233 of the page's
  // 259.
  FrameRoadSlider = CreateControl<TFrameRoadSlider>(this, TabSheetRoad, "FrameRoadSlider", 0, 233, 1158, 26);
  FrameRoadSlider->SetAlign(alBottom);
  FrameRoadTable = CreateControl<TFrameRoadTable>(this, TabSheetRoad, "FrameRoadTable", 0, 0, 1158, 233);
  FrameRoadTable->SetAlign(alClient);
  FrameSectionTable = CreateControl<TFrameSectionTable>(this, TabSheetSection, "FrameSectionTable", 0, 0, 1158, 259);
  FrameSectionTable->SetAlign(alClient);
  FrameConfigurationEditor = CreateControl<TFramePclConfigurationListEditor>(
      this, TabSheetConfiguration, "FrameConfigurationEditor", 0, 0, 1158, 259);
  FrameConfigurationEditor->SetAlign(alClient);
  FrameLocationTable =
      CreateControl<TFramePclLocationTable>(this, TabSheetLocation, "FrameLocationTable", 0, 0, 1158, 259);
  FrameLocationTable->SetAlign(alClient);
  FramePictureTable =
      CreateControl<TFramePclPictureTable>(this, TabSheetPicture, "FramePictureTable", 0, 0, 1158, 259);
  FramePictureTable->SetAlign(alClient);
  FramePclRegionTable =
      CreateControl<TFramePclRegionTable>(this, TabSheetRegion, "FramePclRegionTable", 0, 0, 1158, 259);
  FramePclRegionTable->SetAlign(alClient);
  FramePCLViewSettingEditor = CreateControl<TFramePCLViewSettingEditor>(this, TabSheetRenderOption,
                                                                        "FramePCLViewSettingEditor", 8, 8, 1142, 243);
  // Filling the page with margins on keeps a border round this frame; its starting size of 1142 by
  // 243 is the page's 1158 by 259 less 8 on each side.
  FramePCLViewSettingEditor->SetAlign(alClient);
  FramePCLViewSettingEditor->SetAlignWithMargins(true);
  FrameAnalysisProjectTable = CreateControl<TFrameAnalysisProjectTable>(this, AnalysisProjects,
                                                                        "FrameAnalysisProjectTable", 0, 0, 1158, 259);
  FrameAnalysisProjectTable->SetAlign(alClient);

  OpenDialog = CreateComponent<TOpenDialog>(this);
  OpenDialog->SetName("OpenDialog");

  btnOpenFiles->OnClick = [this](TObject*) { btnOpenFilesClick(); };
  btnNewRoad->OnClick = [this](TObject*) { btnNewRoadClick(); };
  btnNewTerrainPatch->OnClick = [this](TObject*) { btnNewTerrainPatchClick(); };
  btnSettings->OnClick = [this](TObject*) { btnSettingsClick(); };
  BtnColorMapping->OnClick = [this](TObject*) { BtnColorMappingClick(); };
  btnHelp->OnClick = [this](TObject*) { btnHelpClick(); };
  NewAnalysisProjectbtn->OnClick = [this](TObject*) { NewAnalysisProjectbtnClick(); };
  // Must come after all frames have been created, since it writes to their event members.
  ConnectEvents();
}

void TFormPointCloudMain::AfterConstruction() {
  TForm::AfterConstruction();
  // Texts that come from the resources are set here in one place, after the controls exist, and
  // not in the constructor.
  SetCaption(pclText(1009));
  btnOpenFiles->SetCaption(pclText(1015));
  btnNewRoad->SetCaption(pclText(1016));
  btnNewTerrainPatch->SetCaption(pclText(87));
  btnHelp->SetCaption(pclText(185));
  btnSettings->SetCaption(pclText(1017));
  BtnColorMapping->SetCaption(pclText(1018));
  const std::pair<TTabSheet*, int> captions[] = {
      {TabSheetPointCloud, 1011}, {TabSheetRoad, 1012},     {TabSheetSection, 1013},
      {TabSheetConfiguration, 1019}, {TabSheetLocation, 1024}, {TabSheetPicture, 1025},
      {TabSheetRegion, 1026},       {TabSheetRenderOption, 1014}};
  for (const auto& [sheet, text] : captions) sheet->SetCaption(pclText(text));
  TabSheetPicture->SetTabVisible(false);
}

void TFormPointCloudMain::BeforeDestruction() {
  TForm::BeforeDestruction();
  // Events go first, so that emptying a frame cannot call back into UpdateEditors and hand the
  // model out again. The frames are then told to let go of the model, its collections and settings
  // while they still exist themselves. A frame that gets a new pointer in DoUpdateEditors needs a
  // matching reset here.
  DisconnectEvents();
  FramePointCloudTable->SetModel(nullptr);
  FrameRoadTable->SetPointCloudModel(nullptr);
  FrameRoadSlider->SetRoad(nullptr);
  FrameSectionTable->SetModel(nullptr);
  FrameConfigurationEditor->SetCollection(nullptr);
  FrameLocationTable->SetCollection(nullptr);
  FramePictureTable->SetCollection(nullptr);
  FramePictureTable->SetLocations(nullptr);
  FramePictureTable->SetTags(nullptr);
  FramePclRegionTable->SetModel(nullptr);
  FramePCLViewSettingEditor->SetViewSetting(nullptr);
  FramePCLViewSettingEditor->SetInputSetting(nullptr);
  FrameAnalysisProjectTable->SetModel(nullptr);
  FrameAnalysisProjectTable->SetProject(nullptr);
}

void TFormPointCloudMain::DoShow() {
  // Opening always starts on the cloud page, and a null source means that no frame is left out of
  // the refresh.
  PageControl->SetActivePage(TabSheetPointCloud);
  UpdateEditors(nullptr);
  TForm::DoShow();
}

// ---------------------------------------------------------------- refresh

void TFormPointCloudMain::SetWindowHost(IScanfieldWindowHost* aHost) {
  // The location table needs the host as well, so it is passed on at once and both hold the same
  // one.
  p_WindowHost = aHost;
  FrameLocationTable->SetWindowHost(aHost);
}

void TFormPointCloudMain::SetModel(PointCloudModelClass* aModel) {
  // Setting the same model again keeps the cached reference points and the hot spot. For a
  // different model both are dropped, as they refer to objects and point numbers of the old one.
  // The frames receive the new model at the next UpdateEditors, not here.
  if (aModel == p_Model) return;
  p_Model = aModel;
  p_URPointsValid = false;
  p_HotSpotPointIndex = -1;
}

void TFormPointCloudMain::ConnectEvents() {
  // Handlers that refresh pass their own frame as the source, so the frame the user is working in
  // is not refilled. They call UpdateEditors as their last step, because it clears and reassigns
  // the handlers, including the one that is running. Each event set here must also be cleared in
  // DisconnectEvents.
  FramePointCloudTable->OnChange = [this](TObject*) { UpdateEditors(FramePointCloudTable); };
  FramePointCloudTable->OnChangeCurrent = [this](TObject*) { UpdateEditors(FramePointCloudTable); };
  FrameRoadTable->OnChangeCurrent = [this](TObject*) {
    PCLRoadClass* road = FrameRoadTable->GetCurrentRoad();
    FrameRoadSlider->SetRoad(road);
    // Reference points are numbered from 1, so point 1 exists only if the count is above zero. A
    // road with none starts without a current object. The slider gets its road first and the
    // object after it.
    SetCurrentObject(road && road->GetNumberOfURPoints() > 0 ? road->GetURPoint(1)->Plane() : nullptr);
    UpdateEditors(FrameRoadTable);
  };
  FrameRoadSlider->OnChange = [this](TObject*) {
    if (TZqOpenGL* view = Host3DView()) {
      // A line item takes precedence over a plane; with neither, the camera stays where it is.
      if (AbstractLineItemClass* item = FrameRoadSlider->GetCurrentLineItem())
        item->LookAt(view);
      else if (PointsPlaneClass* plane = FrameRoadSlider->GetCurrentPlane())
        plane->LookAt(view);
    }
    RefreshOpenGL();
    // The slider has moved to another place on the road, so the cached neighbouring reference
    // points no longer fit.
    p_URPointsValid = false;
    UpdateEditors(FrameRoadSlider);
  };
  FrameSectionTable->OnEditSectionInstance = [this](TObject*, IZqSection* aSection) {
    if (!p_Model) return;
    bool applied = false;
    // Roads are numbered from 1. An edited section may be used by several roads, so the loop does
    // not stop at the first match.
    for (int i = 1; i <= p_Model->GetNumberofRoads(); ++i) {
      PCLRoadClass* road = p_Model->GetRoad(i);
      if (!road->isUsesSection(aSection)) continue;
      road->ApplyThingsToRoadInstance();
      applied = true;
    }
    // A section that no road uses changes nothing in the 3D view, so the project is neither marked
    // as modified nor redrawn for it.
    if (!applied) return;
    if (IZqProjectForRoad* project = ZqOpenProject()) project->SetModified(true);
    Changed3DView();
  };
  FrameConfigurationEditor->OnChange = [this](TObject*) {
    RefreshOpenGL();
    UpdateEditors(FrameConfigurationEditor);
  };
  FrameLocationTable->OnChange = [this](TObject*) {
    // The chosen location becomes the render option's current object before the view is refreshed,
    // so that the refresh works with the new choice. Pictures are handled the same way.
    if (p_Model) p_Model->RenderOption().SetCurrentObject(FrameLocationTable->GetCurrentLocation());
    RefreshOpenGL();
    UpdateEditors(FrameLocationTable);
  };
  FramePictureTable->OnChange = [this](TObject*) {
    if (p_Model) p_Model->RenderOption().SetCurrentObject(FramePictureTable->GetCurrentPicture());
    RefreshOpenGL();
    UpdateEditors(FramePictureTable);
  };
  FramePclRegionTable->OnChange = [this](TObject*) {
    RefreshOpenGL();
    UpdateEditors(FramePclRegionTable);
  };
  FramePCLViewSettingEditor->OnChange = [this](TObject*) {
    RefreshOpenGL();
    UpdateEditors(FramePCLViewSettingEditor);
  };
}

void TFormPointCloudMain::DisconnectEvents() {
  // Mirrors ConnectEvents entry by entry. An event left out here would stay active during a
  // refresh and could start another one.
  FramePointCloudTable->OnChange = nullptr;
  FramePointCloudTable->OnChangeCurrent = nullptr;
  FrameRoadTable->OnChangeCurrent = nullptr;
  FrameRoadSlider->OnChange = nullptr;
  FrameSectionTable->OnEditSectionInstance = nullptr;
  FrameConfigurationEditor->OnChange = nullptr;
  FrameLocationTable->OnChange = nullptr;
  FramePictureTable->OnChange = nullptr;
  FramePclRegionTable->OnChange = nullptr;
  FramePCLViewSettingEditor->OnChange = nullptr;
}

void TFormPointCloudMain::UpdateEditors(TComponent* aSource) {
  // Filling the frames can raise the same change events as user input, so they are switched off
  // during the refresh. They are connected again on both ways out; otherwise one failed refresh
  // would leave the window deaf to its frames.
  DisconnectEvents();
  try {
    DoUpdateEditors(aSource);
  } catch (...) {
    ConnectEvents();
    throw;
  }
  ConnectEvents();
}

void TFormPointCloudMain::DoUpdateEditors(TComponent* aSource) {
  // The source is the frame whose change caused the refresh, and it is skipped below. Null matches
  // no frame, so everything is refreshed. The order matters for roads: the slider takes its road
  // from the road table and so comes after it.
  const bool presentation = IsPresentation();
  btnOpenFiles->SetEnabled(!presentation && p_Model && ZqOpenProject());
  // New roads and terrain patches both start from the current cloud, so these buttons need one in
  // addition to a model. Opening files needs a model and an open project instead, and none of the
  // three is available in presentation mode.
  const bool creating = !presentation && p_Model && GetCurrentPointCloud();
  btnNewRoad->SetEnabled(creating);
  btnNewTerrainPatch->SetEnabled(creating);
  btnSettings->SetEnabled(p_Model != nullptr);
  btnHelp->SetEnabled(true);
  BtnColorMapping->SetEnabled(true);

  if (aSource != FramePointCloudTable) {
    FramePointCloudTable->SetPresentation(presentation);
    // Frames get their data first and are told to refresh afterwards, since the refresh shows what
    // they hold. The same order is used for the frames below.
    FramePointCloudTable->SetModel(p_Model);
    FramePointCloudTable->UpdateEditors(nullptr);
  }
  if (aSource != FrameRoadTable) {
    FrameRoadTable->SetEditable(!presentation);
    FrameRoadTable->SetPointCloudModel(p_Model);
    FrameRoadTable->UpdateEditors(nullptr);
  }
  if (aSource != FrameRoadSlider) {
    // The road is set only when it differs from the table's. Setting it again on each refresh
    // would also clear the current plane or line item, and the user would lose the place on the
    // road.
    if (FrameRoadSlider->GetRoad() != GetCurrentRoad()) {
      FrameRoadSlider->SetRoad(GetCurrentRoad());
      SetCurrentObject(nullptr);
    }
    FrameRoadSlider->UpdateEditors(nullptr);
  }
  if (aSource != FrameSectionTable) {
    FrameSectionTable->SetEditable(!presentation);
    FrameSectionTable->SetModel(p_Model);
    FrameSectionTable->UpdateEditors(nullptr);
  }
  PointCloudViewSettingClass* view = p_Model ? &p_Model->Settings().View() : nullptr;
  if (aSource != FrameConfigurationEditor) {
    FrameConfigurationEditor->SetCollection(p_Model ? p_Model->Configurations() : nullptr);
    FrameConfigurationEditor->SetupEditors();
  }
  if (aSource != FrameLocationTable) {
    FrameLocationTable->SetCollection(p_Model ? &p_Model->Locations() : nullptr);
    // Camera offset and pitch come from the view settings of the model. Without a model the table
    // keeps its earlier values while its collection becomes null.
    if (view) {
      FrameLocationTable->SetCameraOffset(view->CameraOffset());
      FrameLocationTable->SetCameraPitch(view->CameraPitch());
    }
    FrameLocationTable->UpdateEditors(nullptr);
  }
  if (aSource != FramePictureTable) {
    FramePictureTable->SetCollection(p_Model ? &p_Model->Pictures() : nullptr);
    FramePictureTable->SetLocations(p_Model ? &p_Model->Locations() : nullptr);
    FramePictureTable->SetTags(p_Model ? &p_Model->PictureTags() : nullptr);
    if (view) {
      FramePictureTable->SetCameraOffset(view->CameraOffset());
      FramePictureTable->SetCameraPitch(view->CameraPitch());
    }
    FramePictureTable->UpdateEditors(nullptr);
  }
  if (aSource != FramePclRegionTable) {
    // The project is passed on only together with a model, so the frame does not see an open
    // project without cloud data.
    FramePclRegionTable->SetProject(p_Model ? ZqOpenProject() : nullptr);
    FramePclRegionTable->SetModel(p_Model);
    FramePclRegionTable->UpdateEditors(nullptr);
  }
  if (aSource != FramePCLViewSettingEditor) {
    FramePCLViewSettingEditor->SetViewSetting(p_Model ? &p_Model->Settings().View() : nullptr);
    FramePCLViewSettingEditor->SetInputSetting(p_Model ? &p_Model->Settings().Input() : nullptr);
    FramePCLViewSettingEditor->UpdateEditors(nullptr);
  }
  // This table is never the source of a refresh, so it is updated without a test.
  FrameAnalysisProjectTable->SetModel(p_Model);
  FrameAnalysisProjectTable->SetProject(p_Model ? ZqOpenProject() : nullptr);
}

void TFormPointCloudMain::InvalidatePointCloudTable() { FramePointCloudTable->Invalidate(); }

void TFormPointCloudMain::InvalidateRoadTable() { FrameRoadTable->Invalidate(); }

pclPointCloudProxyClass* TFormPointCloudMain::GetCurrentPointCloud() const {
  return FramePointCloudTable->GetCurrentPointCloud();
}

// ---------------------------------------------------------------- open files

std::string TFormPointCloudMain::OpenFilesFilter() const {
  // Without a model the default extensions stand in for the ones in the settings.
  const std::string extensions = p_Model ? p_Model->Settings().FileFormat().FileExtensions()
                                         : PointCloudFileFormatSettingClass::DefaultFileExtensions;
  // Makes one filter entry, with the mask shown in the label and repeated as the pattern: "Clouds"
  // and "*.a;*.b" give "Clouds(*.a;*.b)|*.a;*.b". The cloud entry comes first and the
  // configuration entry second, and btnOpenFilesClick depends on that order.
  auto entry = [](const std::string& aLabel, const std::string& aMask) {
    return pclFormatTexts("%s(%s)|%s", {aLabel, aMask, aMask});
  };
  return entry(pclText(1010), extensions) + "|" + entry(pclText(1028), "*.cfg");
}

void TFormPointCloudMain::btnOpenFilesClick() {
  OpenDialog->SetFilter(OpenFilesFilter());
  TOpenOptions options = OpenDialog->GetOptions();
  options.Include(ofAllowMultiSelect);
  OpenDialog->SetOptions(options);
  if (!OpenDialog->Execute()) return;
  std::vector<std::string> files;
  for (int i = 0; i < OpenDialog->GetFiles().GetCount(); ++i) files.push_back(OpenDialog->GetFiles()[i]);
  // Filter entries are counted from 1, so 2 is the configuration entry. The chosen filter, not the
  // extension of the files, decides how they are read.
  if (OpenDialog->GetFilterIndex() == 2)
    OpenFilesForConfiguration(files);
  else
    OpenFilesForPointsCloud(files);
}

void TFormPointCloudMain::OpenFilesForPointsCloud(const std::vector<std::string>& aFiles) {
  ZQ_ASSERT(p_Model != nullptr);
  pclPointCloudProxyClass* first = nullptr;
  // The callback receives events during loading. It remembers only the first cloud loaded, which
  // is selected afterwards, and shows information messages at once, so loading waits until the
  // user has closed them.
  p_Model->LoadPointCloudFromFiles(aFiles, [&first](pclEventClass* anEvent) {
    if (auto* load = dynamic_cast<pclLoadPointCloudEventClass*>(anEvent)) {
      if (!first) first = load->Node();
    } else if (auto* message = dynamic_cast<pclInfoMessageEventClass*>(anEvent)) {
      MessageDlg(message->MessageStr(), mtInformation, {mbOK}, 0);
    }
  });
  // If no cloud was loaded, the selection, the page and the frames stay as they were.
  if (!first) return;
  // The table forgets its current cloud when it gets another model.
  FramePointCloudTable->SetModel(p_Model);
  // The current cloud has to be set before the refresh, because DoUpdateEditors enables the road
  // and terrain buttons according to it.
  FramePointCloudTable->SetCurrentPointCloud(first);
  PageControl->SetActivePage(TabSheetPointCloud);
  UpdateEditors(nullptr);
  Changed3DView();
}

void TFormPointCloudMain::OpenFilesForConfiguration(const std::vector<std::string>& aFiles) {
  ZQ_ASSERT(p_Model != nullptr);
  Owned<pclMessageClass> messages = Create<pclMessageClass>();
  // Shared by the normal and the failing way out. It shows nothing when no message was collected.
  auto showMessages = [&messages] {
    if (messages->NumberOfMsgs() == 0) return;
    pclCopyMessages(*messages);
    pclShowMessages(*messages, {mbClose}, "");
  };
  try {
    // Reading a configuration can also yield point files, which then go through the normal cloud
    // loading. The refresh that follows is still needed, because that loading refreshes only when
    // it got a cloud. If something fails, the window is brought up to date and the messages
    // collected so far are shown before the exception goes on.
    const pclConfiguratinReadType read = pclReadConfiguratinFiles(*p_Model, aFiles, *messages);
    if (!read.PointFiles.empty()) OpenFilesForPointsCloud(read.PointFiles);
    UpdateEditors(nullptr);
  } catch (...) {
    UpdateEditors(nullptr);
    showMessages();
    throw;
  }
  showMessages();
}

// ---------------------------------------------------------------- other commands

void TFormPointCloudMain::btnNewRoadClick() {
  // Repeats the conditions under which the button is enabled, so a call without a model or a
  // current cloud does nothing.
  if (!p_Model || !GetCurrentPointCloud()) return;
  // The new road becomes current in both the table and the slider before the refresh. The refresh
  // then finds the same road in both and does not set it again.
  SetCurrentRoad(p_Model->AppendNewRoad(GetCurrentPointCloud()));
  PageControl->SetActivePage(TabSheetRoad);
  UpdateEditors(nullptr);
}

void TFormPointCloudMain::btnNewTerrainPatchClick() {
  // The dialog exists only for this call and opens with its upper left corner at the button's
  // lower left corner. It receives the model and the current cloud before it is shown.
  Owned<TFormCreateNewTerrainPatch> dialog = Create<TFormCreateNewTerrainPatch>(this);
  const TPoint corner = btnNewTerrainPatch->ClientToScreen({0, btnNewTerrainPatch->GetHeight()});
  dialog->SetLeft(corner.X);
  dialog->SetTop(corner.Y);
  dialog->SetModel(p_Model);
  dialog->SetCurrentPointCloud(GetCurrentPointCloud());
  dialog->SetScaleSize(1);
  dialog->ShowModal();
}

void TFormPointCloudMain::btnSettingsClick() {
  if (!p_Model) return;
  Owned<TFormPCLSettingsEditor> dialog = Create<TFormPCLSettingsEditor>(this);
  const TPoint corner = btnSettings->ClientToScreen({btnSettings->GetWidth(), btnSettings->GetHeight()});
  // Lines up the right edges of dialog and button, so the dialog opens to the left: a dialog 460
  // wide under a button whose right edge is at 1078 starts at 618.
  dialog->SetLeft(corner.X - dialog->GetWidth());
  dialog->SetTop(corner.Y);
  dialog->SetSetting(&p_Model->Settings());
  // The dialog's edits go straight into the model's settings, so there is nothing to cancel. The
  // import and export formats are therefore saved whichever button closes it, and also when an
  // exception ends it.
  try {
    dialog->ShowModal();
  } catch (...) {
    p_Model->Settings().FileFormat().ImmediateSaveToRegistry();
    p_Model->Settings().ExportFileFormat().ImmediateSaveToRegistry();
    throw;
  }
  p_Model->Settings().FileFormat().ImmediateSaveToRegistry();
  p_Model->Settings().ExportFileFormat().ImmediateSaveToRegistry();
}

void TFormPointCloudMain::BtnColorMappingClick() {
  if (!p_WindowHost) return;
  IScanfieldColorMappingDialog* dialog = p_WindowHost->GetColorMappingDialog();
  if (!dialog) return;
  // The dialog comes from the window host and is not destroyed here, so position and model are set
  // anew for each call.
  TCustomForm* form = dialog->GetForm();
  const TPoint corner = BtnColorMapping->ClientToScreen({BtnColorMapping->GetWidth(), BtnColorMapping->GetHeight()});
  const TRect desktop = Screen->GetDesktopRect();
  // Keeps the form from running past the bottom and right edges of the desktop: with a bottom of
  // 1080, a height of 400 and a corner at 900, the top becomes 680. Otherwise the form hangs below
  // the button with right edges aligned.
  form->SetTop(std::min(corner.Y, desktop.Bottom - form->GetHeight()));
  form->SetLeft(std::min(corner.X - form->GetWidth(), desktop.Right - form->GetWidth()));
  dialog->SetModel(p_Model);
  try {
    form->ShowModal();
  } catch (...) {
    // The dialog goes on existing after this call, so it must not keep the model. That is why the
    // pointer is cleared on the failing path as well as on the normal one.
    dialog->SetModel(nullptr);
    throw;
  }
  dialog->SetModel(nullptr);
}

void TFormPointCloudMain::btnHelpClick() {
  if (theApplicationServices) theApplicationServices->ShowHelp(HelpTopic);
}

void TFormPointCloudMain::NewAnalysisProjectbtnClick() { FrameAnalysisProjectTable->CreateNewProject(); }

// ---------------------------------------------------------------- current road and object

PCLRoadClass* TFormPointCloudMain::GetCurrentRoad() const { return FrameRoadTable->GetCurrentRoad(); }

void TFormPointCloudMain::SetCurrentRoad(PCLRoadClass* aRoad) {
  // The table forgets its current road when it gets another model.
  FrameRoadTable->SetPointCloudModel(p_Model);
  // The slider has to get the same road as the table. If they differed, the next refresh would set
  // the slider's road again. The current object is dropped because it belonged to the previous
  // road.
  FrameRoadTable->SetCurrentRoad(aRoad);
  FrameRoadSlider->SetRoad(aRoad);
  SetCurrentObject(nullptr);
}

void TFormPointCloudMain::SetCurrentObject(pclDBObjectClass* anObject) {
  // Both the plane and the line item setters end here, so the cached reference points are marked
  // out of date with every change made through them. Code that moves the slider in another way has
  // to clear the flag itself, as the slider's handler does.
  FrameRoadSlider->SetCurrentObject(anObject);
  p_URPointsValid = false;
}

PointsPlaneClass* TFormPointCloudMain::GetCurrentPlane() { return FrameRoadSlider->GetCurrentPlane(); }

AbstractLineItemClass* TFormPointCloudMain::GetCurrentLineItem() const {
  return FrameRoadSlider->GetCurrentLineItem();
}

void TFormPointCloudMain::SetCurrentPlane(PointsPlaneClass* aPlane) { SetCurrentObject(aPlane); }

void TFormPointCloudMain::SetCurrentLineItem(AbstractLineItemClass* anItem) {
  // Selecting the same line item again keeps the cache. Null is let through even when nothing is
  // selected, so a call with null always clears the object.
  if (anItem && anItem == GetCurrentLineItem()) return;
  SetCurrentObject(anItem);
}

void TFormPointCloudMain::ValidateURPoints() {
  if (p_URPointsValid) return;
  // The three pointers are cleared before the tests, so without a road or plane the getters return
  // null and not points of an earlier place. The flag then stays false and the next call tries
  // again; only a finished search is marked as valid.
  p_CurrentURPoint = p_PreviousURPoint = p_NextURPoint = nullptr;
  PointsPlaneClass* plane = GetCurrentPlane();
  if (!GetCurrentRoad() || !plane) return;
  GetCurrentRoad()->FindNearURPoints(plane, p_CurrentURPoint, p_PreviousURPoint, p_NextURPoint);
  p_URPointsValid = true;
}

PCLUserReferencePointClass* TFormPointCloudMain::GetCurrentURPoint() {
  // The pointers must not be read directly, since they may be out of date until this check has
  // run. The previous and next getters follow the same rule.
  ValidateURPoints();
  return p_CurrentURPoint;
}

PCLUserReferencePointClass* TFormPointCloudMain::GetPreviousURPoint() {
  ValidateURPoints();
  return p_PreviousURPoint;
}

PCLUserReferencePointClass* TFormPointCloudMain::GetNextURPoint() {
  ValidateURPoints();
  return p_NextURPoint;
}

// ---------------------------------------------------------------- 3D view

bool TFormPointCloudMain::PickPoint(int aX, int aY, TObject*& anObject, int& aPointIndex, double& aDistance) {
  // Callers need not prepare the output arguments: a miss leaves a null object and index -1 unless
  // a test writes to them. The starting distance is large so that the first hit can come in below
  // it.
  anObject = nullptr;
  aPointIndex = -1;
  aDistance = 1000000;
  bool picked = false;
  if (PointsPlaneClass* plane = GetCurrentPlane()) picked = plane->PickPoint(aX, aY, anObject, aPointIndex, aDistance);
  if (PCLRoadClass* road = GetCurrentRoad()) {
    // The call stands left of the || so that it runs even after an earlier hit; the other way
    // round, a hit on the plane would skip the road and its centre line. The tests share the same
    // object, index and distance, so a later one sees what the earlier ones left.
    picked = road->PickPoint(aX, aY, anObject, aPointIndex, aDistance) || picked;
    picked = road->GetCenterLine()->PickPoint(aX, aY, anObject, aPointIndex, aDistance) || picked;
  }
  return picked;
}

void TFormPointCloudMain::RoadOpenGLMouseDown(TObject*, TMouseButton, TShiftState aShift, int aX, int aY) {
  // Only a press with the left button arms the click. The position is kept so that
  // RoadOpenGLMouseUp can tell a click from a drag.
  p_MouseTrigger = aShift.Contains(ssLeft);
  p_MouseDownPoint = {aX, aY};
}

void TFormPointCloudMain::RoadOpenGLMouseUp(TObject*, TMouseButton, TShiftState, int aX, int aY) {
  const double moved = std::hypot(aX - p_MouseDownPoint.X, aY - p_MouseDownPoint.Y);
  // Coordinates are whole pixels, so a distance below 1 means exactly the same pixel; moving by
  // one pixel already gives 1 and counts as a drag. This keeps turning the view from setting
  // points.
  if (p_MouseTrigger && moved < 1) {
    TObject* object = nullptr;
    int index = -1;
    double distance = 0;
    p_HandledMouse = PickPoint(aX, aY, object, index, distance);
    if (p_HandledMouse) {
      try {
        if (auto* plane = dynamic_cast<PointsPlaneClass*>(object)) {
          if (GetCurrentRoad()) {
            // A plane has one reference point per road here: an existing one is moved to the
            // picked point, and a new one is added only if none is found.
            PCLUserReferencePointClass* point = GetCurrentRoad()->FindURPoint(plane);
            if (!point) point = GetCurrentRoad()->AddNewURPoint(plane);
            point->SetPointIndex(index);
            // The selection is dropped before the centre line is made again, and the line item on
            // this plane is looked up afterwards, so the slider ends on an item of the new line.
            // If none is found, nothing is selected.
            SetCurrentPlane(nullptr);
            GetCurrentRoad()->MakeCenterLine();
            AbstractLineItemClass* item = nullptr;
            SetCurrentLineItem(GetCurrentRoad()->FindLineItemOn(plane, item) ? item : nullptr);
          }
        } else if (auto* point = dynamic_cast<PCLUserReferencePointClass*>(object)) {
          // A click on an existing reference point or line item changes no data; it only makes the
          // plane it lies on current.
          SetCurrentPlane(point->Plane());
        } else if (auto* item = dynamic_cast<AbstractLineItemClass*>(object)) {
          SetCurrentPlane(item->GetPlane());
        }
      } catch (...) {
        // A failure part of the way through may already have changed the road, so the frames are
        // refreshed before the exception goes on. The trigger is reset so that the next release
        // does not count as a click.
        p_MouseTrigger = false;
        UpdateEditors(nullptr);
        throw;
      }
      UpdateEditors(nullptr);
    }
  }
  p_MouseTrigger = false;
}

void TFormPointCloudMain::RoadOpenGLMouseMove(TObject* aSender, TShiftState aShift, int aX, int aY) {
  // With the left button held the user is dragging, so no search for a point under the cursor is
  // made.
  if (aShift.Contains(ssLeft)) return;
  TObject* object = nullptr;
  int index = -1;
  double distance = 0;
  const int hotSpot = PickPoint(aX, aY, object, index, distance) ? index : -1;
  // Mouse moves arrive in large numbers, so the view is redrawn only when the highlighted point
  // changes. Moving off a point changes the index to -1, which also redraws and removes the mark.
  if (hotSpot == p_HotSpotPointIndex) return;
  p_HotSpotPointIndex = hotSpot;
  // The view that sent the event is redrawn if there is one; otherwise the host's 3D view is.
  if (auto* view = dynamic_cast<TZqOpenGL*>(aSender))
    view->Changed();
  else
    Changed3DView();
}

void TFormPointCloudMain::RenderHotSpot(TZqOpenGL*) {
  PCLRoadClass* road = GetCurrentRoad();
  if (!road || !p_Model) return;
  pclPointCloudProxyClass* cloud = road->PointCloud();
  // The index is kept between mouse events, and the current road may have changed since, so it is
  // tested against the cloud that is about to be drawn. An index of -1 means there is no hot spot.
  if (!cloud || p_HotSpotPointIndex < 0 || p_HotSpotPointIndex >= cloud->GetNumberOfPoints()) return;
  const TPoint3D p = ToPoint3D(cloud->GetPoint(p_HotSpotPointIndex));
  glDisable(GL_CULL_FACE);
  // With lighting on, the colour set by glColor3f would not be used directly, so the mark would
  // lose its plain magenta.
  glDisable(GL_LIGHTING);
  {
    TZqGLMatrixScope matrix;
    // The point is given in the cloud's own coordinates, so the cloud's transformation must be
    // applied before it is drawn. The inner block limits the matrix scope to this one point.
    cloud->TransformOpenGL();
    glColor3f(1, 0, 1);
    // The mark is 15 larger than the normal points, so a point size of 2 gives 17 and it stands
    // out at any setting. The size has to be set before glBegin, since it cannot be changed
    // between glBegin and glEnd.
    glPointSize(static_cast<float>(p_Model->Settings().View().PointSize() + 15));
    glBegin(GL_POINTS);
    glVertex3d(p.x, p.y, p.z);
    glEnd();
  }
  glEnable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
}
