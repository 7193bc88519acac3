/*
 * Shows analysis projects as top-level tree rows with their road stretches as child rows. The
 * projects are owned by p_AnalysisProjectList; the row texts and project pointers live in p_Rows,
 * keyed by tree node, and the tree's callbacks read them from there. A new project passes from the
 * creation dialog through CreateAnalysisProject to AddRow. A click on the edit icon opens the
 * stretch editor, whose change callback rewrites the project's row and rebuilds its children. That
 * callback finds the row by its position, so top-level rows must stay in the order of creation.
 */
#include "windows/F_AnalysisProjectTable.h"

#include "ZqCore/ZqStrings.h"
#include "windows/AnalysisProjectCreationForm.h"
#include "windows/FormStretchAnalysis.h"

namespace {

// A pencil on a transparent ground, the icon of the Edit column.
void DrawEditIcon(TBitmap& image) {
  image.SetSize(16, 16);
  // Draws a diagonal from lower left to upper right, two navy edges with yellow between. For i = 2
  // the pixels are navy (2,13), yellow (3,13) and navy (3,12); the last one is also the first of
  // the next step, which keeps the edge closed. With i up to 12 the pixels stay inside the 16 by
  // 16 image.
  for (int i = 2; i < 13; ++i) {
    image.SetPixelColor(i, 15 - i, clNavy);
    image.SetPixelColor(i + 1, 15 - i, clYellow);
    image.SetPixelColor(i + 1, 14 - i, clNavy);
  }
  image.SetPixelColor(1, 14, clBlack);
}

}  // namespace

TFrameAnalysisProjectTable::TFrameAnalysisProjectTable(TComponent* aOwner) : TFrame(aOwner) {
  SetName("FrameAnalysisProjectTable");
  SetBounds(0, 0, 600, 300);
  EditIcon = CreateComponent<TImageList>(this);
  EditIcon->SetName("EditIcon");
  TBitmap pencil;
  DrawEditIcon(pencil);
  EditIcon->Add(pencil);
  AnalysisProjectActionList = CreateComponent<TActionList>(this);
  AnalysisProjectActionList->SetName("AnalysisProjectActionList");
  Action1 = CreateComponent<TAction>(this);
  Action1->SetName("Action1");
  Action1->SetCaption("Action1");
  Action1->SetActionList(AnalysisProjectActionList);
  Action2 = CreateComponent<TAction>(this);
  Action2->SetName("Action2");
  Action2->SetCaption("Action2");
  Action2->SetActionList(AnalysisProjectActionList);

  VSTree = CreateControl<TVirtualStringTree>(this, this, "VSTree", 0, 0, 600, 300);
  VSTree->SetAlign(alClient);
  VSTree->SetNodeDataSize(static_cast<int>(sizeof(void*)));
  VSTree->SetImages(EditIcon);
  TVTHeader& header = VSTree->GetHeader();
  header.SetOptions(header.GetOptions() | TVTHeaderOptions{hoVisible});
  // The order fixes the column indices that the handlers below rely on: columns 1 to 4 show
  // Texts[0] to Texts[3], so column 3, the number of stretches, reads Texts[2]. Inserting a column
  // means adapting that mapping and EditColumn.
  const struct {
    const char* text;
    int width;
  } columns[] = {{"", 20},           {"ProjectName", 150}, {"Number of Points", 110},
                 {"Number of Stretches", 120}, {"Files", 150}, {"Edit", 40}};
  for (const auto& c : columns) {
    TVirtualTreeColumn* column = header.GetColumns().Add();
    column->SetText(c.text);
    column->SetWidth(c.width);
  }

  VSTree->OnGetText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, TVSTTextType,
                             std::string& aText) {
    const TRowRecord* row = RowOf(aNode);
    aText = row && aColumn >= 1 && aColumn <= 4 ? row->Texts[aColumn - 1] : "";
  };
  VSTree->OnGetImageIndex = [this](TBaseVirtualTree*, PVirtualNode aNode, TVTImageKind aKind, TColumnIndex aColumn,
                                   bool&, int& aIndex) {
    // Rows without a project get no icon, and EditProject likewise ignores them.
    if (aKind == ikNormal && aColumn == EditColumn && ProjectOf(aNode)) aIndex = 0;
  };
  // Keeps p_Rows in step with the tree. A left-over entry would be found again if a later node got
  // the same address.
  VSTree->OnFreeNode = [this](TBaseVirtualTree*, PVirtualNode aNode) { p_Rows.erase(aNode); };
  VSTree->OnMouseUp = [this](TObject*, TMouseButton aButton, TShiftState, int x, int y) {
    if (aButton != mbLeft) return;
    PVirtualNode node = VSTree->GetNodeAt(x, y);
    if (!node || VSTree->GetColumnAt(x) != EditColumn) return;
    const TRect icon = EditIconRect(node);
    // Right and bottom edges are exclusive: an icon 16 wide starting at x = 10 reacts to 10
    // through 25.
    if (x >= icon.Left && x < icon.Right && y >= icon.Top && y < icon.Bottom) EditProject(node);
  };
}

// Clearing also runs OnFreeNode while p_Rows still exists. The members are destroyed before the
// base class frees its components, so nodes left until then would call back into a map that is
// gone.
TFrameAnalysisProjectTable::~TFrameAnalysisProjectTable() {
  // The rows refer to the projects: they go first.
  VSTree->Clear();
}

void TFrameAnalysisProjectTable::DoChange() {
  if (FOnChange) FOnChange(this);
}

void TFrameAnalysisProjectTable::CreateNewProject() {
  // Listeners run before the dialog is built, so a model or project they set on the frame is the
  // one the dialog receives.
  DoChange();
  auto dialog = Create<TAnalysisProjectCreationForm>(this, p_Model, p_Project);
  const TModalResult result = dialog->ShowModal();
  // A dialog the responder left open has not seen its close.
  if (dialog->GetVisible() || (result == mrOk && !dialog->GetTrajectory())) dialog->CollectResult(result);
  // Both the OK result and a trajectory are needed; otherwise no project is added. TakeTrajectory
  // hands ownership over to the new project.
  if (result == mrOk && dialog->GetTrajectory())
    CreateAnalysisProject(dialog->GetNewProjectName(), dialog->GetPCLFileName(), dialog->TakeTrajectory());
}

pclAnalysisProjectClass* TFrameAnalysisProjectTable::CreateAnalysisProject(const std::string& aName,
                                                                           const std::string& aFileName,
                                                                           Owned<TTrajectoryWrapperClass> aTrajectory) {
  if (!p_AnalysisProjectList) p_AnalysisProjectList = std::make_unique<std::vector<Owned<pclAnalysisProjectClass>>>();
  // The size before the insertion is the new project's index: 0 for the first, 1 for the second.
  // It equals the position of its top-level row, which ProjectChangedInEditor depends on.
  const int number = static_cast<int>(p_AnalysisProjectList->size());
  p_AnalysisProjectList->push_back(
      Create<pclAnalysisProjectClass>(number, p_Model, std::move(aTrajectory), aFileName));
  // This pointer stays valid when the vector grows, since only the owning handles move and not the
  // projects.
  pclAnalysisProjectClass* project = p_AnalysisProjectList->back().get();
  TRowRecord row;
  row.Project = project;
  row.Texts[0] = aName;
  row.Texts[1] = IntToStr(project->GetNumberOfPoints());
  row.Texts[2] = "0";
  row.Texts[3] = aFileName;
  row.ProjectNumber = number;
  AddRow(nullptr, std::move(row));
  return project;
}

// Counts from 0 and gives null for an index out of range or before the first project exists.
pclAnalysisProjectClass* TFrameAnalysisProjectTable::GetAnalysisProject(int i) const {
  if (!p_AnalysisProjectList || i < 0 || i >= GetProjectCount()) return nullptr;
  return (*p_AnalysisProjectList)[static_cast<size_t>(i)].get();
}

PVirtualNode TFrameAnalysisProjectTable::AddRow(PVirtualNode aParent, TRowRecord aRecord) {
  // The node exists before its record does, so a callback during AddChild finds no row and RowOf
  // answers null, which the handlers accept.
  PVirtualNode node = VSTree->AddChild(aParent);
  p_Rows[node] = std::move(aRecord);
  return node;
}

const TFrameAnalysisProjectTable::TRowRecord* TFrameAnalysisProjectTable::RowOf(PVirtualNode aNode) const {
  auto found = p_Rows.find(aNode);
  return found == p_Rows.end() ? nullptr : &found->second;
}

pclAnalysisProjectClass* TFrameAnalysisProjectTable::ProjectOf(PVirtualNode aNode) const {
  const TRowRecord* row = RowOf(aNode);
  return row ? row->Project : nullptr;
}

TRect TFrameAnalysisProjectTable::EditIconRect(PVirtualNode aNode) const {
  const TRect cell = VSTree->GetDisplayRect(aNode, EditColumn);
  const int w = EditIcon->GetWidth(), h = EditIcon->GetHeight();
  // Centres the icon: in a cell 40 wide, a 16-wide icon starts (40 - 16) / 2 = 12 from the left.
  // In a cell smaller than the icon the offset turns negative and the icon overhangs evenly.
  const int left = cell.Left + (cell.Width() - w) / 2, top = cell.Top + (cell.Height() - h) / 2;
  return Bounds(left, top, w, h);
}

TColor TFrameAnalysisProjectTable::RowColor(PVirtualNode aNode) const {
  // Level 0 holds the projects and level 1 their stretches, which get the tinted background.
  return VSTree->GetNodeLevel(aNode) == 1 ? clInfoBk : clWindow;
}

void TFrameAnalysisProjectTable::EditProject(PVirtualNode aNode) {
  // The editor is created on first use and then reused, with the frame as its owner.
  if (!p_StretchAnalysis) p_StretchAnalysis = CreateComponent<TFormStretchAnalysis>(this);
  const TRowRecord* row = RowOf(aNode);
  if (!row || !row->Project) return;
  // Set before loading because, from the second opening on, the callback of the previous one is
  // still attached while LoadProject runs, and it picks its row by CurrentID.
  CurrentID = row->ProjectNumber;
  p_StretchAnalysis->SetAnalysisProject(row->Project);
  p_StretchAnalysis->LoadProject();
  p_StretchAnalysis->FOnProjectDataChange = [this](pclAnalysisProjectClass* aProject, bool& aCanClose) {
    ProjectChangedInEditor(aProject, aCanClose);
  };
  p_StretchAnalysis->Show();
}

void TFrameAnalysisProjectTable::ProjectChangedInEditor(pclAnalysisProjectClass* aProject, bool&) {
  PVirtualNode node = VSTree->GetFirstChild(nullptr);
  // Walks CurrentID siblings on from the first top-level row, so 2 reaches the third project. If
  // the rows run out, node becomes null and nothing is changed.
  for (int i = 0; node && i < CurrentID; ++i) node = VSTree->GetNextSibling(node);
  if (!node || !aProject) return;
  const std::string count = IntToStr(aProject->GetStretchListLength());
  // The reference is used again while AddRow inserts further entries, so p_Rows must be a
  // container that keeps references valid on insertion, as the standard maps do. Name and file
  // text are left as they were.
  TRowRecord& row = p_Rows[node];
  row.Texts[1] = IntToStr(aProject->GetNumberOfPoints());
  row.Texts[2] = count;
  // The children are rebuilt from scratch; without the deletion each change would append the
  // stretches again. Their records leave p_Rows through OnFreeNode.
  VSTree->DeleteChildren(node);
  for (int i = 0; i < aProject->GetStretchListLength(); ++i) {
    const pclRoadStretchAnalysisClass* stretch = aProject->GetStretch(i);
    TRowRecord child;
    child.Texts[0] = "Stretch " + IntToStr(i);
    // A null stretch still gets its row, with 0 points, so row numbers keep matching stretch
    // indices.
    child.Texts[1] = IntToStr(stretch ? stretch->GetNumberOfCollectedPoints() : 0);
    child.Texts[2] = count;
    child.ProjectNumber = row.ProjectNumber;
    AddRow(node, std::move(child));
  }
  VSTree->SetExpanded(node, true);
}
