/*
 * Owns a project's point clouds with their roads, sections, pictures and regions, and carries them
 * through loading, editing, drawing, saving and exchange with another model. Clouds are added to
 * the list first and read from their files later, through EnsureRealSubject. Deleting or exporting
 * a cloud first asks UsesPointCloud, which writes the model as XML and scans it for references.
 * Saving registers the children and writes them, and RestoreObject sorts them back into their
 * collections on reading. The inf methods adapt interface calls to the same collections.
 */
#include "model/PointCloudModel.h"

#include <exception>
#include <filesystem>
#include <set>
#include <sstream>

#include "core/CPPPluginResIDs.h"
#include "Korvan/ZqProgressDlg.h"
#include "core/PointCloudUtils.h"
#include "project/ReadPclDBObject.h"
#include "project/WritePclDBObject.h"
#include "ZqCore/ZqBoundingVolume.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqLinearTransform.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginControls/ZqPlanCanvas.h"
#include "ZqPluginCore/ZqCoordinates.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqSAX/ReadXMLObject.h"
#include "regions/pclBoxRegion.h"
#include "regions/pclCylinderRegion.h"
#include "core/pclMessage.h"
#include "regions/pclPlaneRegion.h"
#include "model/pclPointCloudPositionInitiator.h"
#include "regions/pclPointCloudSearch.h"
#include "regions/pclRectangleRegion.h"
#include "regions/pclSphereRegion.h"
#include "pictures/pclPhoto.h"

namespace fs = std::filesystem;

namespace {

// The comma expression runs the registration while the program's statics are initialised; the
// constant exists just to give that call a place.
[[maybe_unused]] const bool registered = (pclDBObjectClass::RegisterClass<PointCloudModelClass>(), true);

constexpr const char* kLineBreak = "\r\n";

std::string LoadingCaption() { return pclTextOr(150, "Loading points cloud\xE2\x80\xA6"); }

// Null when there are no application services; ProgressRun accepts that, so loading also works
// without a dialog.
TZqProgressDlg* HostProgressDialog() {
  return theApplicationServices ? theApplicationServices->CreateProgressDialog() : nullptr;
}

// A run of the progress dialog, finished however the scope is left.
class ProgressRun {
 public:
  // With a null dialog the run does nothing, which spares the callers a test at each step.
  ProgressRun(TZqProgressDlg* aDialog, const std::string& aCaption, size_t aSections) : p_Dialog(aDialog) {
    if (p_Dialog) p_Dialog->Execute(aCaption, static_cast<int>(aSections), false);
  }
  ~ProgressRun() {
    if (p_Dialog) p_Dialog->Finish();
  }
  // A copy would finish the same dialog a second time.
  ProgressRun(const ProgressRun&) = delete;
  ProgressRun& operator=(const ProgressRun&) = delete;

  TZqProgressDlg* Dialog() const { return p_Dialog; }
  void Section(const std::string& aText) {
    if (p_Dialog) p_Dialog->Section(aText);
  }
  // A file name shortened to the dialog's label.
  void FileSection(const std::string& aFilename) {
    // The dialog measures the text itself, since the width depends on its font; 16 units of the
    // label are kept free.
    if (p_Dialog) p_Dialog->Section(pclMinimizeName(
          aFilename, [this](const std::string& aText) { return p_Dialog->GetTextWidth(aText); },
          p_Dialog->GetLabelWidth() - 16));
  }

 private:
  TZqProgressDlg* p_Dialog;
};

std::string MessageLine(const std::string& aName, const std::string& aMessage) {
  return aName + " : " + aMessage + kLineBreak;
}

// "scans\a.las" and "scans/a.las" both give "a.las"; a name without a separator is returned whole.
std::string FileNameOnly(const std::string& aFilename) {
  // Either separator: names from older projects use backslashes.
  const size_t at = aFilename.find_last_of("/\\");
  return at == std::string::npos ? aFilename : aFilename.substr(at + 1);
}

// The same file, however the two names spell it.
bool SameFile(const std::string& a, const std::string& b) {
  // weakly_canonical also resolves a path whose last parts do not exist. When either name cannot
  // be resolved the files count as different, so SaveProcessedPCLs refuses to write rather than
  // guess.
  std::error_code error;
  const fs::path pa = fs::weakly_canonical(fs::path(a), error);
  if (error) return false;
  const fs::path pb = fs::weakly_canonical(fs::path(b), error);
  if (error) return false;
  return pa == pb;
}

// Where the cloud's file name leads, a relative one taken against aBasePath.
std::string TargetOf(const pclPointCloudProxyClass& aCloud, const std::string& aBasePath) {
  // Without a base path there is nothing to resolve against, so the full name is used. Otherwise
  // base "/jobs/a" and name "../scans/b.las" give "/jobs/scans/b.las".
  if (!aCloud.UseRelativePath() || aBasePath.empty()) return aCloud.GetFullPathFilename();
  return (fs::path(aBasePath) / aCloud.GetFilename()).lexically_normal().string();
}

// Finds, in a model's project XML, whether any element outside the one
// whose GUID is given refers to that element or to one inside it.
class pclReferenceScanClass : public ReadXMLObjectClass {
 public:
  explicit pclReferenceScanClass(std::string aGUID) : p_GUID(std::move(aGUID)) {}

  void OnStartElement(const std::string& aName, const TAttributesImpl& aAttributes) override {
    // p_Inside mirrors the open elements, one flag each, and its last flag says whether the parent
    // lies in the element looked for.
    const bool parentInside = !p_Inside.empty() && p_Inside.back();
    if (aName == "Reference") {
      // References from within the element itself do not count as use by others. The flag is
      // pushed for a Reference as well, because OnEndElement pops one for each element that
      // closes.
      if (!parentInside) p_ReferencesFromOutside.insert(aAttributes.GetValue("ID"));
      p_Inside.push_back(parentInside);
      return;
    }
    // Once the GUID has matched, the elements nested below inherit the flag, so their IDs are
    // gathered too and a reference to a part of the cloud is found.
    const bool inside = parentInside || aAttributes.GetValue("GUID") == p_GUID;
    if (inside) p_InsideIDs.insert(aAttributes.GetValue("ID"));
    p_Inside.push_back(inside);
  }
  void OnEndElement(const std::string&) override {
    if (!p_Inside.empty()) p_Inside.pop_back();
  }

  bool Referred() const {
    // The two sets are compared after the whole document has been read, because a reference may
    // come before the element it names.
    for (const std::string& id : p_ReferencesFromOutside)
      if (p_InsideIDs.count(id)) return true;
    return false;
  }

 private:
  std::string p_GUID;
  std::vector<bool> p_Inside;
  std::set<std::string> p_InsideIDs;
  std::set<std::string> p_ReferencesFromOutside;
};

// A restored collection of that kind takes the place of the model's own.
template <class T>
bool ReplaceCollection(Owned<T>& aOwn, Owned<pclDBObjectClass>& aChild) {
  // The type is tested before the pointer is released: on a mismatch aChild still owns the object
  // and the caller can offer it to the next collection.
  if (!dynamic_cast<T*>(aChild.get())) return false;
  aOwn.reset(static_cast<T*>(aChild.release()));
  return true;
}

}  // namespace

// ---------------------------------------------------------------- life

void PointCloudModelClass::AfterConstruction() {
  pclDBObjectClass::AfterConstruction();
  p_PointCloudProxyList = Create<pclPointCloudProxyListClass>();
  p_RoadList = Create<PCLRoadListClass>();
  p_SectionList = Create<pclSectionListClass>();
  p_ConfiguratinCollection = Create<pclConfiguratinCollectionClass>(this);
  p_LocationCollection = Create<pclShootingLocationCollectionClass>(this);
  // A collection of shooting locations can hold more than one kind; this one makes picture
  // locations unless told otherwise.
  p_LocationCollection->SetDefaultClass(pclClassOf<pclPictureLocationClass>());
  p_PictureTags = Create<pclPictureTagCollectionClass>(this);
  p_Pictures = Create<pclPictureProxyCollectionClass>(this);
  p_Regions = Create<pclRegionCollectionClass>(this);
  p_Settings = Create<PointCloudSettingsClass>();
  p_RenderOption = Create<pclRenderOptionClass>();
  // The render option is handed the address of the view settings inside p_Settings, so p_Settings
  // has to be created before this line. Replacing p_Settings later would call for setting this
  // address again.
  p_RenderOption->SetViewSetting(&p_Settings->View());
  p_Culling = Create<pclCullingClass>();
}

// What AfterConstruction created is released here, so methods that reach into the collections must
// not be called afterwards.
void PointCloudModelClass::BeforeDestruction() {
  pclDBObjectClass::BeforeDestruction();
  p_PointCloudProxyList.reset();
  p_RoadList.reset();
  p_SectionList.reset();
  p_ConfiguratinCollection.reset();
  p_PictureTags.reset();
  p_Pictures.reset();
  p_LocationCollection.reset();
  p_Regions.reset();
  p_Settings.reset();
  p_RenderOption.reset();
  p_Culling.reset();
}

// The model's own two interfaces are tried first; any other request goes to the base class.
int32_t PointCloudModelClass::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IZqPointsCloudModel, IZqPclModelContents>(this, aIID, aOut)) return S_OK;
  return pclDBObjectClass::QueryInterface(aIID, aOut);
}

// ---------------------------------------------------------------- clouds

pclPointCloudProxyClass* PointCloudModelClass::GetPointCloud(int i) const {
  // Callers count from 1 while the list counts from 0: with three clouds 1 to 3 are accepted, and
  // 3 reads item 2.
  if (i < 1 || i > GetNumberOfPointClouds()) throw pclListIndexError();
  return p_PointCloudProxyList->Items(i - 1);
}

// A cloud that is not in the list gives 0, which DeletePointCloud, UsesPointCloud and
// infExportNode take as "not ours".
int PointCloudModelClass::IndexOfPointCloud(const pclPointCloudProxyClass* aCloud) const {
  return p_PointCloudProxyList->IndexOf(aCloud) + 1;
}

// Names need not be unique; the first match in list order wins.
pclPointCloudProxyClass* PointCloudModelClass::FindPointCloud(const std::string& aName) const {
  for (const auto& cloud : *p_PointCloudProxyList)
    if (cloud->GetName() == aName) return cloud.get();
  return nullptr;
}

pclPointCloudProxyClass* PointCloudModelClass::FindPointCloud(const TGUID& aGUID) const {
  for (const auto& cloud : *p_PointCloudProxyList)
    if (cloud->GUID() == aGUID) return cloud.get();
  return nullptr;
}

// aPosition counts from 0, unlike the index of GetPointCloud. The file format is set before the
// cloud is listed, and the listeners are told after, so that they find it in the model. The list
// owns the cloud and the pointer returned is just a view of it.
pclPointCloudProxyClass* PointCloudModelClass::AddNewPointCloud(int aPosition) {
  auto cloud = Create<pclPointCloudProxyClass>(this);
  cloud->AssignFileFormat(p_Settings->FileFormat());
  pclPointCloudProxyClass* added = p_PointCloudProxyList->Insert(aPosition, std::move(cloud));
  NotifyListeners(pclListenerCodeType::_plcNodeAdded, added);
  return added;
}

// The count is the position just past the last cloud: with three clouds the new one goes in at 3.
pclPointCloudProxyClass* PointCloudModelClass::AppendNewPointCloud() { return AddNewPointCloud(GetNumberOfPointClouds()); }

pclPointCloudProxyClass* PointCloudModelClass::InsertNewPointCloud(int i) { return AddNewPointCloud(i); }

bool PointCloudModelClass::DeletePointCloud(pclPointCloudProxyClass* aCloud) {
  // A cloud of another model, or one that something here still refers to, is refused and stays
  // untouched.
  if (IndexOfPointCloud(aCloud) == 0 || UsesPointCloud(aCloud)) return false;
  // Listeners hear of it before the removal, while the object still exists and can be asked about.
  NotifyListeners(pclListenerCodeType::_plcNodeDeleting, aCloud);
  // A listener may have taken the cloud out meanwhile.
  p_PointCloudProxyList->Remove(aCloud);
  return true;
}

pclCloudFileClass* PointCloudModelClass::AppendCloudFile() { return AppendNewPointCloud(); }

void PointCloudModelClass::DeleteCloudFile(pclCloudFileClass* aCloud) {
  // Another kind of cloud file becomes null in the cast and is then refused as not listed. The
  // refusal is not reported to the caller.
  DeletePointCloud(dynamic_cast<pclPointCloudProxyClass*>(aCloud));
}

// Goes straight to the list; the reference check and the listener notice of DeletePointCloud are
// not made here.
void PointCloudModelClass::ClearPointClouds() { p_PointCloudProxyList->Clear(); }

bool PointCloudModelClass::UsesPointCloud(const pclPointCloudProxyClass* aCloud) const {
  if (!aCloud || IndexOfPointCloud(aCloud) == 0) return false;
  // The roads are asked directly first, since that is cheap and can spare writing the whole model
  // as XML.
  for (const auto& road : *p_RoadList)
    if (road->PointCloud() == aCloud) return true;
  // Roads, sections and reference points keep their clouds and planes as
  // references of the project data: the document says who refers to what.
  std::ostringstream document;
  std::string error;
  if (!WritePclDBObjectToXMLStream(const_cast<PointCloudModelClass*>(this), document, nullptr, &error))
    return true;  // what refers to it cannot be told: keep it
  // The scan compares GUIDs as text, so this must be the same spelling that the writer puts into
  // the GUID attribute.
  pclReferenceScanClass scan(aCloud->GUID().ToString());
  ReadObjectFromXMLString(document.str(), &scan);
  return scan.Referred();
}

// Without application services there is nobody to tell, and the call does nothing.
void PointCloudModelClass::NotifyListeners(pclListenerCodeType aCode, IZqPointsCloudObject* aObject) {
  if (!theApplicationServices) return;
  for (IZqPointsCloudListener* listener : ObjectsSupporting<IZqPointsCloudListener>(theApplicationServices))
    listener->infPointsCloudNotify(aCode, aObject);
}

// ---------------------------------------------------------------- loading

int PointCloudModelClass::LoadPointCloudFromFiles(const std::vector<std::string>& aFiles,
                                                  const pclLoadLoadPointCloudEventType& aEventProc) {
  // Loads file by file and puts off reporting: messages gather in collected and the first
  // exception in failure. The clouds already read are then placed, the messages sent as one event,
  // and the exception thrown last.
  std::string collected;
  int withMessages = 0;
  int loaded = 0;
  size_t next = 0;  // the first file not yet taken
  std::exception_ptr failure;
  // The reader's messages of a cloud, or aWhy when it left none.
  auto collect = [&](pclPointCloudProxyClass& aCloud, const char* aWhy) {
    // These messages come from the reader and are numbered from 1. However many a cloud has, it
    // adds one to withMessages, which counts files rather than lines.
    const int messages = aCloud.GetNumberOfErrorMsgs();
    for (int i = 1; i <= messages; ++i) collected += MessageLine(aCloud.GetName(), aCloud.GetErrorMsg(i));
    if (messages == 0) collected += MessageLine(aCloud.GetName(), aWhy);
    ++withMessages;
  };
  {
    // The enclosing block ends the dialog before the summary event is sent, so a message box
    // opened by the receiver does not meet a running progress dialog.
    ProgressRun run(HostProgressDialog(), LoadingCaption(), aFiles.size());
    auto initiator = Create<pclPointCloudPositionInitiatorClass>();
    try {
      while (next < aFiles.size()) {
        // next moves on as the file is taken, so a file that then fails is not listed again among
        // those never read.
        const std::string& filename = aFiles[next++];
        run.FileSection(filename);
        pclPointCloudProxyClass* cloud = AppendNewPointCloud();
        cloud->SetName(FileNameOnly(filename));
        cloud->SetFilename(filename);
        bool read = false;
        try {
          // There are two ways to fail. False means that this file gave nothing, and loading goes
          // on with the next; an exception stops the whole run after its message has been noted.
          read = cloud->EnsureRealSubject(run.Dialog());
        } catch (const std::exception& e) {
          // Whatever the reader left is no cloud of the file.
          collected += MessageLine(cloud->GetName(), e.what());
          ++withMessages;
          // The cloud was listed before reading, so an unread one has to be taken out again.
          DeletePointCloud(cloud);
          throw;
        }
        if (!read) {
          // A missing file or one that gave no points says why among the
          // messages.
          collect(*cloud, "No points could be read.");
          DeletePointCloud(cloud);
          continue;
        }
        // A partly read cloud is kept and counted as loaded; the messages tell the user that it is
        // incomplete.
        if (cloud->GetNumberOfErrorMsgs() > 0 || !cloud->IsLoadComplete())
          collect(*cloud, "Only part of the file could be read.");
        initiator->AddProxy(cloud);
        ++loaded;
        auto event = Create<pclLoadPointCloudEventClass>(filename, cloud);
        // The receiver gets the cloud before it has been placed, as the initiator runs after the
        // loop. An exception thrown by the receiver ends the loading as well, but its cloud stays
        // in the model.
        if (aEventProc) aEventProc(event.get());
      }
    } catch (...) {
      failure = std::current_exception();
    }
    // If the third of five files throws, next is 3 and files four and five are reported here,
    // which makes three files with messages.
    for (size_t i = next; i < aFiles.size(); ++i) {
      collected += MessageLine(FileNameOnly(aFiles[i]), "Not read: loading stopped at an earlier file.");
      ++withMessages;
    }
    // The clouds read are placed also when a later file failed.
    try {
      initiator->Execure();
    } catch (...) {
      // An earlier failure is the cause worth reporting, so one from the placing does not replace
      // it.
      if (!failure) failure = std::current_exception();
    }
  }
  // Without a receiver the messages are dropped; an exception still reaches the caller.
  if (withMessages > 0 && aEventProc) {
    const std::string text = pclMessageCountText(withMessages) + kLineBreak +
                             kLineBreak + collected;
    auto message = Create<pclInfoMessageEventClass>(text);
    aEventProc(message.get());
  }
  // Thrown after placing and reporting, so the caller may find new clouds in the model although no
  // count is returned.
  if (failure) std::rethrow_exception(failure);
  return loaded;
}

int32_t PointCloudModelClass::infLoadPointCloudFromFiles(const std::vector<std::string>& aFiles,
                                                         pclInfLoadLoadPointCloudEventType aEventProc) {
  // The interface's callback is wrapped so that both entries share one loading routine.
  return LoadPointCloudFromFiles(aFiles, pclForwardLoadEvents(std::move(aEventProc)));
}

// Reads the files of clouds already listed, as after opening a project. A reader that returns
// false adds its messages to the text returned, while one that throws adds to the error raised at
// the end.
std::string PointCloudModelClass::EnsurePointClouds(TZqProgressDlg* aProgress) {
  std::string failures, missing;
  {
    ProgressRun run(aProgress, LoadingCaption(), static_cast<size_t>(GetNumberOfPointClouds()));
    for (const auto& cloud : *p_PointCloudProxyList) {
      run.FileSection(cloud->GetFilename());
      try {
        if (!cloud->EnsureRealSubject(aProgress)) {
          // A cloud without points is switched off, so Render and DrawPlan2D pass it over.
          cloud->SetViewing(false);
          for (const std::string& message : cloud->GetErrorMsgs()) missing += message + kLineBreak;
        }
      } catch (const std::exception& e) {
        // One bad file does not keep the others from being read.
        cloud->SetViewing(false);
        failures += MessageLine(cloud->GetName(), e.what());
      }
    }
  }
  // Raised after the loop and with the dialog finished. The text in missing is not returned in
  // that case.
  if (!failures.empty()) throw EZqError("Some point cloud files could not be read." + std::string(kLineBreak) + failures);
  return missing;
}

bool PointCloudModelClass::RotatePointClouds(double anAngle) {
  struct Editable {
    pclPointCloudProxyClass* Cloud;
    TPoint3D Centre;  // scene centroid
  };
  std::vector<Editable> clouds;
  TPoint3D sum{0, 0, 0};
  // Clouds locked against editing neither move nor influence the common centre.
  for (const auto& cloud : *p_PointCloudProxyList) {
    if (!cloud->GetEditEnabled()) continue;
    // The centroid is taken into scene coordinates, because the local ones of different clouds
    // cannot be averaged.
    const TPoint3D c = cloud->Trunsform(cloud->GetCentroid());
    clouds.push_back({cloud.get(), c});
    sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z};
  }
  if (clouds.size() == 1) {
    // A single cloud is its own centre, so its origin needs no shift.
    clouds.front().Cloud->Rotate(anAngle);
  } else if (clouds.size() > 1) {
    const double n = static_cast<double>(clouds.size());
    // The plain mean of the centroids: each cloud weighs the same, however many points it has.
    const TPoint3D m{sum.x / n, sum.y / n, sum.z / n};
    for (const Editable& e : clouds) {
      // The angle comes in radians and is passed on in degrees with its sign turned; scene z takes
      // the place of the plane's y. For centroids at x 0 and 10 with equal z the centre is 5, and
      // a half turn carries the offset -5 to 5, so the first cloud's target is 10.
      const TDoublePoint r = RotatePoint({e.Centre.x - m.x, e.Centre.z - m.z}, -RadToDeg(anAngle));
      const TPoint3D target{m.x + r.x, 0, m.z + r.y};
      // The origin need not lie at the centroid, so it is moved by the centroid's displacement
      // instead of being set to the target: in the half turn above by +10 for the first cloud and
      // -10 for the second.
      const TPoint3D origin = e.Cloud->GetOrigin();
      // Only x and z move: the clouds turn about the vertical.
      e.Cloud->SetOrigin({origin.x + target.x - e.Centre.x, origin.y, origin.z + target.z - e.Centre.z});
      e.Cloud->Rotate(anAngle);
    }
  }
  // False tells the caller that no cloud was open to editing and nothing was turned.
  return !clouds.empty();
}

// ---------------------------------------------------------------- writing back

bool PointCloudModelClass::SaveProcessedPCLs(const std::string& aBasePath, TZqProgressDlg* aProgress) {
  // The recoloured clouds are gathered beforehand, so the dialog knows the number of sections and
  // does not open when there are none.
  std::vector<pclPointCloudProxyClass*> processed;
  for (const auto& cloud : *p_PointCloudProxyList)
    if (cloud->GetColorMapProcessed()) processed.push_back(cloud.get());
  if (processed.empty()) return false;

  bool changed = false;
  std::string failures;
  {
    ProgressRun run(aProgress, "", processed.size());
    for (pclPointCloudProxyClass* cloud : processed) {
      run.Section(cloud->GetName());
      const std::string target = TargetOf(*cloud, aBasePath);
      // Only the file the points came from takes them: a file name that
      // was changed since (by the project data, or a project saved in
      // another folder) may name any file.
      if (!cloud->GetHasInstance() || cloud->GetLoadedFilename().empty() ||
          !SameFile(target, cloud->GetLoadedFilename())) {
        // A refusal is collected like a failed write, and the remaining clouds still get their
        // turn.
        failures += MessageLine(cloud->GetName(), "Not written back: its points were not read from '" + target +
                                                      "' in this session.");
        continue;
      }
      try {
        // The save stands on the left of the || on purpose: with changed first, the clouds after
        // the first success would be skipped.
        changed = cloud->SaveProcessed(aBasePath, aProgress) || changed;
        // The points in memory are now those of the file written.
        cloud->SetLoadedFilename(TargetOf(*cloud, aBasePath));
      } catch (const std::exception& e) {
        failures += MessageLine(cloud->GetName(), e.what());
      }
    }
  }
  // One failure raises the error even when other files were written, so an exception does not mean
  // that nothing changed on disk.
  if (!failures.empty())
    throw EZqError("Some recoloured point clouds were not written back." + std::string(kLineBreak) + failures);
  return changed;
}

// Recolouring is the one change looked for here; moved or renamed clouds do not make this true.
bool PointCloudModelClass::HasChanged() const {
  for (const auto& cloud : *p_PointCloudProxyList)
    if (cloud->GetColorMapProcessed()) return true;
  return false;
}

// ---------------------------------------------------------------- volume and search

TDoubleVolume PointCloudModelClass::CalculateVolume() {
  // Joins the clouds' own boxes into one box in scene coordinates. Hidden clouds take part too,
  // since no viewing flag is tested.
  auto calculator = Create<ZqBoundingVolumeCalculatorClass>();
  for (const auto& cloud : *p_PointCloudProxyList) {
    const TDoubleVolume v = cloud->GetVolume();
    // Every corner: a turned cloud's box is not held by two of them.
    for (double x : {v.x1, v.x2})
      for (double y : {v.y1, v.y2})
        for (double z : {v.z1, v.z2}) calculator->AddPoint(cloud->Trunsform({x, y, z}));
  }
  return calculator->GetVolume();
}

bool PointCloudModelClass::SearchPointsBy(pclCustomRegionClass* aRegion,
                                          const pclHitPointCallbackProc& aHitPointCallbackProc, void* aData) {
  return p_PointCloudProxyList->SearchPointsBy(aRegion, aHitPointCallbackProc, aData);
}

bool PointCloudModelClass::SearchPointsEx(const std::vector<pclCustomRegionClass*>& aRegions, int aHighestIndex,
                                          const pclHitPointCallbackProc& aHitPointCallbackProc, void* aData) {
  return p_PointCloudProxyList->SearchPointsEx(aRegions, aHighestIndex, aHitPointCallbackProc, aData);
}

bool PointCloudModelClass::infSearchPointsBy(IzqPclRegion* aRegion, pclHitPointCallbackProc aHitPointCallbackProc,
                                             void* aData) {
  return SearchPointsBy(pclRegionOf(aRegion), aHitPointCallbackProc, aData);
}

bool PointCloudModelClass::infSearchPointsEx(const std::vector<IzqPclRegion*>& aRegions, int32_t aHighestIndex,
                                             pclHitPointCallbackProc aHitPointCallbackProc, void* aData) {
  // The conversion may return a list of another length than the one given, so the highest index is
  // worked out anew from its size: three regions give 2, an empty list gives -1.
  const std::vector<pclCustomRegionClass*> regions = pclRegionsOf(aRegions, aHighestIndex);
  return SearchPointsEx(regions, static_cast<int>(regions.size()) - 1, aHitPointCallbackProc, aData);
}

// ---------------------------------------------------------------- drawing

void PointCloudModelClass::Render(TZqOpenGL* aOpenGL) {
  // Selection and feedback passes leave the model out.
  if (p_RenderOption->RenderMode() != GL_RENDER) return;
  // The regions and pictures are handed just the render option, so the context and volume must be
  // in it before they draw.
  p_RenderOption->SetOpenGL(aOpenGL);
  p_RenderOption->SetVolume(CalculateVolume());
  // The voxels of the last frame are dropped first, then the view frustum is read from the current
  // context and the voxels are built anew. All this precedes the drawing of the clouds.
  p_Culling->Clear();
  p_Culling->UpdateFrustom(aOpenGL);
  p_Culling->BuildVoxels(*p_PointCloudProxyList);
  PointCloudViewSettingClass& viewSetting = p_Settings->View();
  for (const auto& cloud : *p_PointCloudProxyList)
    if (cloud->GetViewing()) cloud->Draw(aOpenGL, viewSetting);
  if (viewSetting.Regions()) p_Regions->RenderOpenGL(p_RenderOption.get());
  // A road is shown just when it has a cloud and that cloud is visible, so hiding a cloud hides
  // its roads.
  for (const auto& road : *p_RoadList)
    if (road->PointCloud() && road->PointCloud()->GetViewing()) road->Draw(aOpenGL, viewSetting);
  for (const auto& picture : *p_Pictures) picture->RenderOpenGL(p_RenderOption.get());
}

void PointCloudModelClass::DrawPlan2D(IZqPlanCanvas* aPaintBox, IZqCoordinateSystemOption* aCSOption) {
  if (!aPaintBox || !aCSOption) return;
  // Fetched once, as the same terrain system serves the outlines of all clouds.
  Owned<ZqLinearTransformClass> terrain = GetTerrainCoordinateSystem();
  for (const auto& cloud : *p_PointCloudProxyList) {
    if (!cloud->GetViewing()) continue;
    const auto outline = cloud->PlanViewOutline(*terrain, *aCSOption);
    aPaintBox->GetCanvas()->GetPen().Color = clFuchsia;
    // The outline must hold at least one point. No closing line is added here: the drawing ends at
    // the last point that PlanViewOutline gives.
    aPaintBox->DMoveTo(outline[0].x, outline[0].y);
    for (size_t k = 1; k < outline.size(); ++k) aPaintBox->DLineTo(outline[k].x, outline[k].y);
  }
  // Unlike in Render, a road's cloud is not asked here whether it is visible.
  for (const auto& road : *p_RoadList) road->DrawPlan2D(aPaintBox, aCSOption);
}

int32_t PointCloudModelClass::infGetNumberOfTags() { return p_PictureTags->GetNumberOfTags(); }

int32_t PointCloudModelClass::infGetNumberOfConfigurations() {
  return p_ConfiguratinCollection->GetNumberOfConfiguratins();
}

// ---------------------------------------------------------------- XML

void PointCloudModelClass::RegisterXMLObjects(WriteXMLObjectClass& aWriter) {
  // The registering half of writing, which visits the same children as SaveXMLObjects. A new kind
  // of child has to be added to both and to RestoreObject, or it would be lost between saving and
  // reading.
  pclDBObjectClass::RegisterXMLObjects(aWriter);
  for (const auto& cloud : *p_PointCloudProxyList) cloud->RegisterToWriter(aWriter);
  for (const auto& road : *p_RoadList) road->RegisterToWriter(aWriter);
  for (const auto& section : *p_SectionList) section->RegisterToWriter(aWriter);
  for (const auto& configuration : *p_ConfiguratinCollection) configuration->RegisterToWriter(aWriter);
  p_LocationCollection->RegisterToWriter(aWriter);
  p_PictureTags->RegisterToWriter(aWriter);
  p_Pictures->RegisterToWriter(aWriter);
  p_Regions->RegisterToWriter(aWriter);
}

void PointCloudModelClass::SaveXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLObjects(aWriter);
  // Clouds, roads, sections and configurations are written one by one, while the locations, tags,
  // pictures and regions go out as whole collections. RestoreObject expects the same split.
  for (const auto& cloud : *p_PointCloudProxyList) cloud->SaveToXML(aWriter);
  for (const auto& road : *p_RoadList) road->SaveToXML(aWriter);
  for (const auto& section : *p_SectionList) section->SaveToXML(aWriter);
  for (const auto& configuration : *p_ConfiguratinCollection) configuration->SaveToXML(aWriter);
  p_LocationCollection->SaveToXML(aWriter);
  p_PictureTags->SaveToXML(aWriter);
  p_Pictures->SaveToXML(aWriter);
  p_Regions->SaveToXML(aWriter);
}

void PointCloudModelClass::RestoreObject(Owned<pclDBObjectClass>& aChild) {
  // A match takes the object out of aChild, leaving it empty; the tests look without taking, so an
  // object that fits none reaches the base class intact.
  if (dynamic_cast<pclPointCloudProxyClass*>(aChild.get())) {
    p_PointCloudProxyList->Add(Owned<pclPointCloudProxyClass>(static_cast<pclPointCloudProxyClass*>(aChild.release())));
    return;
  }
  if (dynamic_cast<PCLRoadClass*>(aChild.get())) {
    p_RoadList->Add(Owned<PCLRoadClass>(static_cast<PCLRoadClass*>(aChild.release())));
    return;
  }
  if (dynamic_cast<pclSectionClass*>(aChild.get())) {
    p_SectionList->Add(Owned<pclSectionClass>(static_cast<pclSectionClass*>(aChild.release())));
    return;
  }
  if (dynamic_cast<pclRegionCollectionClass*>(aChild.get())) {
    // The whole collection is swapped, and the empty one made by AfterConstruction is destroyed.
    // Pointers to the old collection do not survive a restore.
    p_Regions.reset(static_cast<pclRegionCollectionClass*>(aChild.release()));
    return;
  }
  if (dynamic_cast<pclConfiguratinClass*>(aChild.get())) {
    // Configurations were saved singly, so they join the existing collection instead of replacing
    // it.
    p_ConfiguratinCollection->Add(Owned<pclConfiguratinClass>(static_cast<pclConfiguratinClass*>(aChild.release())));
    return;
  }
  // The || stops at the first collection that accepts the child, after which aChild is empty.
  if (ReplaceCollection(p_LocationCollection, aChild) || ReplaceCollection(p_PictureTags, aChild) ||
      ReplaceCollection(p_Pictures, aChild))
    return;
  pclDBObjectClass::RestoreObject(aChild);
}

// ---------------------------------------------------------------- IZqPointsCloudModel

IZqPclPictureLocation* PointCloudModelClass::infGetLocation(int32_t i) {
  // The collection may hold other kinds of location; for those the cast gives null.
  return dynamic_cast<pclPictureLocationClass*>(GetLocation(i));
}

IZqPclPhotoProxy* PointCloudModelClass::infGetPictureProxy(int32_t i) {
  return dynamic_cast<pclPhotoProxyClass*>(GetPicture(i));
}

bool PointCloudModelClass::infExportNode(IZqPointsCloudNode* aNode, IZqPointsCloudModel* aModel) {
  ZQ_ASSERT(aNode != nullptr && aModel != nullptr);
  auto* target = dynamic_cast<PointCloudModelClass*>(aModel);
  auto* cloud = dynamic_cast<pclPointCloudProxyClass*>(aNode);
  // A cloud moves just between two different models of this class, and it must be listed here.
  if (!target || target == this || !cloud || IndexOfPointCloud(cloud) == 0) return false;
  // What refers to it here would be left referring into another model.
  if (UsesPointCloud(cloud)) return false;
  // Extract hands over the ownership without destroying the cloud, so pointers to it stay good
  // while it changes models.
  target->AdoptPointCloud(p_PointCloudProxyList->Extract(cloud));
  return true;
}

void PointCloudModelClass::AdoptPointCloud(Owned<pclPointCloudProxyClass> aCloud) {
  // The parent is set before the cloud enters the list, so it is not listed here while still
  // naming its former model.
  aCloud->ChangeParent(this);
  p_PointCloudProxyList->Add(std::move(aCloud));
}

bool PointCloudModelClass::infExportPictureLocation(IZqPclPictureLocation* aLocation, IZqPointsCloudModel* aModel) {
  ZQ_ASSERT(aLocation != nullptr && aModel != nullptr);
  auto* target = dynamic_cast<PointCloudModelClass*>(aModel);
  // Looking it up by GUID proves that the location belongs to this model and gives the object
  // behind the interface.
  pclShootingLocationClass* location = p_LocationCollection->Find(aLocation->GetGUID());
  if (!target || target == this || !location) return false;
  Owned<pclShootingLocationClass> taken;
  // The second argument receives the ownership; the object lives on in taken until the target
  // collection has it.
  p_LocationCollection->Remove(location, &taken);
  // The new parent is the target's collection, not the model itself as it is for clouds.
  taken->ChangeParent(target->p_LocationCollection.get());
  target->p_LocationCollection->Add(std::move(taken));
  return true;
}

bool PointCloudModelClass::infExportPhotoProxy(IZqPclPhotoProxy* aPhoto, IZqPointsCloudModel* aModel) {
  ZQ_ASSERT(aPhoto != nullptr && aModel != nullptr);
  auto* target = dynamic_cast<PointCloudModelClass*>(aModel);
  // The same steps as for a location: find by GUID, take the ownership, change the parent, add to
  // the target. Its shooting location is not moved along.
  pclCustomPictureProxyClass* picture = p_Pictures->Find(aPhoto->GetGUID());
  if (!target || target == this || !picture) return false;
  Owned<pclCustomPictureProxyClass> taken;
  p_Pictures->Remove(picture, &taken);
  taken->ChangeParent(target->p_Pictures.get());
  target->p_Pictures->Add(std::move(taken));
  return true;
}

IZqPclPictureLocation* PointCloudModelClass::infAddNewPictureLocation() {
  // The static cast holds because the class to create is named in the same call.
  return static_cast<pclPictureLocationClass*>(p_LocationCollection->AddNew(pclClassOf<pclPictureLocationClass>()));
}

void PointCloudModelClass::infDeletePictureLocation(IZqPclPictureLocation* aLocation) {
  if (!aLocation) return;
  // A location unknown to this model is passed over without an error.
  if (pclShootingLocationClass* location = p_LocationCollection->Find(aLocation->GetGUID()))
    p_LocationCollection->Delete(location);
}

IZqPclPictureLocation* PointCloudModelClass::infFindPictureLocation(const TGUID& aGUID) {
  return dynamic_cast<pclPictureLocationClass*>(p_LocationCollection->Find(aGUID));
}

IZqPclPhotoProxy* PointCloudModelClass::infAddNewPhotoProxy(IZqPclPictureLocation* aLocation) {
  // A null or unknown location is allowed: the photo is then created without one and joins no
  // location's listing.
  pclShootingLocationClass* location = aLocation ? p_LocationCollection->Find(aLocation->GetGUID()) : nullptr;
  auto* photo = p_Pictures->AddNew<pclPhotoProxyClass>(location);
  // The view frustum of a new photo reaches as far as the default laser reach in this model's
  // settings.
  photo->GetFrustum().SetFarDistance(p_Settings->Defaults().LaserReachLength());
  // Listed by its location, so that it is drawn and deleted with it.
  if (auto* listing = dynamic_cast<pclPictureLocationClass*>(location)) listing->AddPicture(photo);
  return photo;
}

void PointCloudModelClass::infDeletePhotoProxy(IZqPclPhotoProxy* aPhoto) {
  if (!aPhoto) return;
  // Found by GUID first, so a photo of another model is left alone.
  if (pclCustomPictureProxyClass* picture = p_Pictures->Find(aPhoto->GetGUID())) p_Pictures->Delete(picture);
}

IZqPclPhotoProxy* PointCloudModelClass::infFindPictureProxy(const TGUID& aGUID) {
  return dynamic_cast<pclPhotoProxyClass*>(p_Pictures->Find(aGUID));
}

bool PointCloudModelClass::infDeleteNode(IZqPointsCloudNode* aNode) {
  // A node of another kind casts to null and gives false, the same answer as for a cloud still in
  // use.
  return DeletePointCloud(dynamic_cast<pclPointCloudProxyClass*>(aNode));
}

int32_t PointCloudModelClass::infIndexOfNode(IZqPointsCloudNode* aNode) {
  // Counts from 1; a node that is no cloud of this model gives 0.
  return IndexOfPointCloud(dynamic_cast<pclPointCloudProxyClass*>(aNode));
}

IZqPclRectangleRegion* PointCloudModelClass::infAddNewRectangleRegion() {
  // The regions made by these methods belong to p_Regions; the caller gets a pointer and must not
  // free it.
  return p_Regions->AddNew<pclRectangleRegionClass>();
}

IZqPclBoxRegion* PointCloudModelClass::infAddNewBoxRegion() { return p_Regions->AddNew<pclBoxRegionClass>(); }

IZqPclPlaneRegion* PointCloudModelClass::infAddNewPlaneRegion() { return p_Regions->AddNew<pclPlaneRegionClass>(); }

IZqPclSphereRegion* PointCloudModelClass::infAddNewSphereRegion() {
  return p_Regions->AddNew<pclSphereRegionClass>();
}

IZqPclCylinderRegion* PointCloudModelClass::infAddNewCylinderRegion() {
  return p_Regions->AddNew<pclCylinderRegionClass>();
}

void PointCloudModelClass::infDeleteRegion(IzqPclRegion* aRegion) {
  // An interface with no region object behind it is ignored.
  if (pclCustomRegionClass* region = pclRegionOf(aRegion)) p_Regions->Delete(region);
}

// ---------------------------------------------------------------- project data

std::string pclWriteModelToXML(PointCloudModelClass& aModel, const std::string& aBasePath) {
  // This alters the model itself, not just the text: afterwards its clouds name their files
  // relative to aBasePath. It has to come before the writing for the document to carry those
  // names.
  for (const auto& cloud : aModel.PointClouds()) cloud->ConvertToRelativePath(aBasePath);
  std::ostringstream document;
  std::string error;
  // The text is returned just when the writer succeeds, so a caller cannot store half a document.
  if (!WritePclDBObjectToXMLStream(&aModel, document, nullptr, &error))
    throw EZqError("The point-cloud model could not be written: " + error);
  return document.str();
}

Owned<PointCloudModelClass> pclReadModelFromXML(const std::string& aText) {
  Owned<pclDBObjectClass> top = ReadPclDBObjectFromXMLString(aText);
  // Tested while top still owns the object, so that a document with another kind of object, or
  // with none, is cleaned up when the error is thrown.
  if (!dynamic_cast<PointCloudModelClass*>(top.get()))
    throw EZqError("The project's point-cloud data holds no point-cloud model");
  // The cast cannot fail after that test, and the ownership passes to the caller.
  return Owned<PointCloudModelClass>(static_cast<PointCloudModelClass*>(top.release()));
}
