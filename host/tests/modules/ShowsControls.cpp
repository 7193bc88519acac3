// A plug-in that shows the form "FormControls" holding one control of each
// kind plug-in windows use, keeps the hidden form "FormToolbar" whose panel
// it docks at the foot of the 3D view, adds the main-menu items "Controls
// demo" and "Controls off" (disabled) and the ribbon groups "Probe" and
// "Other" on tab 10. What the user's actions raise it logs as
// "ShowsControls: ...". It paints its own kind of control, a swatch, through
// the control painters.
#include <string>

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/Menus.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqPluginClass.h"

namespace {

// A control of the module's own kind: a plain patch of its colour.
class TSwatch : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
};

class TShowsControls : public TZqPluginClass {
 public:
  IZqApplicationServices* Services() const { return theApplicationServices; }
  void Log(const std::string& text) { Services()->LogMessage(0, 0, "ShowsControls: " + text); }

  void AfterConstruction() override {
    TZqPluginClass::AfterConstruction();
    // Registered before MakeForm creates and shows a swatch, so the painter is known when the form
    // first needs drawing. BeforeDestruction takes it back once the forms are gone.
    RegisterControlPainter<TSwatch>([](TSwatch& swatch, TBitmap& bitmap) {
      const TColor c = swatch.GetColor();
      bitmap.Fill({ColorRed(c), ColorGreen(c), ColorBlue(c), 255});
    });
    MakeForm();
    MakeToolbar();
    IZqMainForm* main = Services()->GetMainForm();
    main->AddMenuItem("MenuControls", "Controls demo", 1, [this] { Log("menu Controls demo"); });
    main->AddMenuItem("MenuOff", "Controls off", 1, [this] { Log("menu Controls off"); });
    // The item is addressed by the name and the number it was added with, so both must match the
    // AddMenuItem call above.
    main->EnableMenuItem("MenuOff", 1, false);
    p_probe = AddGroup("Probe", 700, {"Options", "A/ B"});
    p_other = AddGroup("Other", 600, {"Options"});
  }

  // Everything handed to the main form is withdrawn before the forms are freed, because the menu
  // handlers capture this and the groups hold panels that p_groupForm owns.
  void BeforeDestruction() override {
    IZqMainForm* main = Services()->GetMainForm();
    main->RemoveMenuItem("MenuControls");
    main->RemoveMenuItem("MenuOff");
    main->GetRibbonTab(10)->RemoveGroup(p_probe);
    main->GetRibbonTab(10)->RemoveGroup(p_other);
    p_groupForm.reset();
    // Also frees PanelToolbar: docking changed its parent to the 3D view, but its owner is still
    // this form.
    p_toolbar.reset();
    p_form.reset();
    // Comes after p_form is reset, so no swatch of this module is left when its painter goes.
    UnregisterControlPainter(typeid(TSwatch));
    TZqPluginClass::BeforeDestruction();
  }

 private:
  // The form is always the owner and the parent varies, so a control nested in a panel or group
  // box is still freed with p_form. It needs p_form to be set already.
  template <class T>
  T* Add(TWinControl* parent, const char* name, int left, int top, int width, int height) {
    return CreateControl<T>(p_form.get(), parent, name, left, top, width, height);
  }

  void MakeForm() {
    p_form = Create<TForm>(nullptr);
    p_form->SetName("FormControls");
    p_form->SetCaption("Controls");
    p_form->SetBounds(0, 0, 400, 300);
    TForm* form = p_form.get();

    auto* box = Add<TZqPaintBox>(form, "PaintBoxPlot", 0, 0, 40, 30);
    box->SetBackgroundColor(clYellow);
    // The handler captures the box by pointer, which holds because the handler belongs to that
    // same box. Clear comes first, since it would otherwise wipe out the blue square.
    box->OnPaint = [box](TObject*) {
      box->Clear();
      box->GetCanvas()->GetBrush().Color = clBlue;
      box->GetCanvas()->FillRect(Bounds(10, 10, 5, 5));
    };
    auto* image = Add<TImage>(form, "ImageLogo", 50, 0, 20, 10);
    auto picture = Create<TBitmap>(20, 10);
    picture->Fill({0, 200, 0, 255});
    // The bitmap is filled before this call because ownership moves into the picture here and the
    // local pointer is empty afterwards.
    image->GetPicture().SetGraphic(std::move(picture));
    auto* panel = Add<TPanel>(form, "PanelShape", 80, 0, 50, 40);
    panel->SetColor(clNavy);
    // Its parent is the panel, so 10, 10 counts from the panel's corner; on the form the shape
    // starts at 90, 10.
    auto* shape = Add<TShape>(panel, "ShapeMark", 10, 10, 20, 20);
    shape->SetBrush({clRed, false});
    shape->SetPen({clRed, 0});
    auto* view = Add<TZqOpenGL>(form, "GLPreview", 140, 0, 64, 48);
    view->GetBackgroundColour()->Set(0, 1, 0);
    auto* swatch = Add<TSwatch>(form, "SwatchKind", 210, 0, 8, 6);
    swatch->SetColor(clFuchsia);
    Add<TButton>(form, "ButtonNoPicture", 220, 0, 40, 20)->SetCaption("Plain");

    auto* list = Add<TListBox>(form, "ListNames", 0, 50, 80, 60);
    // Multiple selection is switched on so that the count logged by a click can exceed one.
    list->SetMultiSelect(true);
    for (const char* item : {"a", "b", "c"}) list->GetItems().Add(item);
    list->OnClick = [this, list](TObject*) { Log("list clicked, " + std::to_string(list->GetSelCount()) + " selected"); };
    auto* menu = CreateComponent<TPopupMenu>(form);
    menu->SetName("PopupList");
    // The popup component is read when the menu opens, so the log names the control it was opened
    // on, here ListNames.
    menu->OnPopup = [this, menu](TObject*) { Log("popup opened on " + menu->GetPopupComponent()->GetName()); };
    for (const char* caption : {"&Rename", "Hidden item", "Disabled item"}) {
      auto* item = CreateComponent<TMenuItem>(form);
      item->SetCaption(caption);
      // Capturing the bare pointer is enough, as the captions are string literals and outlive the
      // handler. The log keeps the ampersand, as in "menu &Rename".
      item->OnClick = [this, caption](TObject*) { Log(std::string("menu ") + caption); };
      menu->GetItems()->Add(item);
    }
    // Items are reached by the order they were added: 1 is "Hidden item" and 2 is "Disabled item".
    // Reordering the captions above means changing these indexes too.
    menu->GetItems()->GetItem(1)->SetVisible(false);
    menu->GetItems()->GetItem(2)->SetEnabled(false);
    list->SetPopupMenu(menu);

    auto* group = Add<TGroupBox>(form, "GroupRange", 90, 50, 120, 60);
    for (const char* name : {"RadioNear", "RadioFar"}) {
      // Index 5 is the first letter after "Radio": 'N' in RadioNear gives top 5, 'F' in RadioFar
      // gives top 30. The caption uses the same offset, giving "Near" and "Far", so another name
      // must keep a five-letter prefix.
      auto* radio = Add<TRadioButton>(group, name, 5, name[5] == 'N' ? 5 : 30, 100, 17);
      radio->SetCaption(name + 5);
      radio->OnClick = [this, name](TObject*) { Log(std::string("clicked ") + name); };
    }
    // Control 0 is RadioNear, the first one added to the group box.
    dynamic_cast<TRadioButton*>(group->GetControl(0))->SetChecked(true);

    // A time in hours and minutes: the slash is the form's own.
    auto* edit = Add<TEdit>(form, "EditTime", 220, 50, 80, 21);
    // The key is passed by reference, and setting it to zero swallows it, so a slash typed here
    // never reaches the text.
    edit->OnKeyPress = [](TObject*, char& key) {
      if (key == '/') key = '\0';
    };

    auto* tree = Add<TVirtualStringTree>(form, "TreeParts", 0, 120, 120, 80);
    // The text depends on depth alone: top-level nodes read "a" and everything below reads "b". No
    // node data is stored.
    tree->OnGetText = [](TBaseVirtualTree* t, PVirtualNode node, TColumnIndex, TVSTTextType, std::string& text) {
      text = t->GetNodeLevel(node) == 0 ? "a" : "b";
    };
    tree->OnClick = [this, tree](TObject*) {
      PVirtualNode node = tree->GetFocusedNode();
      // With no focused node the level is logged as -1, which keeps GetNodeLevel from being called
      // on null.
      Log("tree clicked at level " + std::to_string(node ? tree->GetNodeLevel(node) : -1) + " column " +
          std::to_string(tree->GetFocusedColumn()));
    };
    // A menu that offers its item only as it opens.
    auto* treeMenu = CreateComponent<TPopupMenu>(form);
    treeMenu->SetName("PopupTree");
    treeMenu->OnPopup = [this, treeMenu, form](TObject*) {
      // The menu can open many times, so the item is added only if it isn't there yet; without
      // this check each opening would append another "Expand all".
      if (treeMenu->GetItems()->Find("Expand all")) return;
      auto* item = CreateComponent<TMenuItem>(form);
      item->SetCaption("Expand all");
      item->OnClick = [this](TObject*) { Log("menu Expand all"); };
      treeMenu->GetItems()->Add(item);
    };
    tree->SetPopupMenu(treeMenu);
    PVirtualNode a = tree->AddChild(nullptr);
    tree->SetCheckType(a, ctCheckBox);
    // The child is added before the parent is expanded, so the expansion has something to show.
    tree->AddChild(a);
    tree->SetExpanded(a, true);

    auto* combo = Add<TComboBox>(form, "ComboModel", 130, 120, 100, 21);
    combo->SetStyle(csOwnerDrawFixed);
    // All three entries have the same text, so only the item index tells them apart, and that is
    // what OnChange logs.
    for (int i = 0; i < 3; ++i) combo->GetItems().Add("Model");
    combo->OnChange = [this, combo](TObject*) { Log("combo at " + std::to_string(combo->GetItemIndex())); };
    form->Show();
  }

  void MakeToolbar() {
    p_toolbar = Create<TForm>(nullptr);
    p_toolbar->SetName("FormToolbar");
    auto* panel = CreateControl<TPanel>(p_toolbar.get(), p_toolbar.get(), "PanelToolbar", 0, 0, 300, 40);
    auto* play = CreateControl<TButton>(p_toolbar.get(), panel, "ButtonPlay", 4, 4, 36, 30);
    play->SetCaption("Play");
    play->OnClick = [this](TObject*) { Log("clicked ButtonPlay"); };
    // Its parent is the form and not the panel, so it stays behind on the hidden form when the
    // panel is docked.
    auto* outside = CreateControl<TButton>(p_toolbar.get(), p_toolbar.get(), "ButtonOutside", 4, 50, 36, 30);
    outside->OnClick = [this](TObject*) { Log("clicked ButtonOutside"); };
    // Only the parent changes. The panel takes ButtonPlay along as its child, while p_toolbar
    // remains the owner of both and must outlive the docking.
    panel->SetParent(Services()->GetMainForm()->GetOpenGLControl());
    panel->SetAlign(alBottom);
  }

  // Both ribbon groups share one hidden form, created on the first call, which owns every panel
  // and button made here. The returned group is kept by the caller so that it can be removed
  // before that form is freed.
  IZqRibbonGroup* AddGroup(const char* name, int order, std::initializer_list<const char*> captions) {
    if (!p_groupForm) p_groupForm = Create<TForm>(nullptr);
    auto* panel = CreateComponent<TPanel>(p_groupForm.get());
    panel->SetParent(p_groupForm.get());
    int left = 0;
    for (const char* caption : captions) {
      auto* button = CreateControl<TButton>(p_groupForm.get(), panel, "", left, 0, 60, 60);
      button->SetCaption(caption);
      // Copies the two pointers and not the list, whose storage ends with the call. The callers
      // pass string literals, so the text stays valid. Both groups have an "Options" button, and
      // the group name keeps their log lines apart, as in "clicked Probe/Options".
      button->OnClick = [this, name, caption](TObject*) { Log(std::string("clicked ") + name + "/" + caption); };
      // Button width 60 plus a gap of 2, so "A/ B" in the Probe group starts at 62.
      left += 62;
    }
    IZqRibbonGroup* group = Services()->GetMainForm()->GetRibbonTab(10)->AddGroup(name, order);
    group->SetCaption(name);
    group->SetControl(panel);
    return group;
  }

  Owned<TForm> p_form, p_toolbar, p_groupForm;
  IZqRibbonGroup *p_probe = nullptr, *p_other = nullptr;
};

Owned<TShowsControls> object;

}  // namespace

ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  name = id = "ShowsControls";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { LoadPluginObject(object); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { UnloadPluginObject(object); }
