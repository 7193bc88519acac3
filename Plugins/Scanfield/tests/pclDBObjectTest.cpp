/*
 * Checks the registry that finds database object classes by name or number, and then the objects
 * themselves: identity, parents, interfaces, GUID text and typed references. The registry is one
 * shared instance, so classes are registered through helpers that the tests call first, and the
 * number of classes is read from it instead of being assumed. Small classes with colliding name
 * hashes show that a lookup compares the names as well. The object tests build a small tree of
 * model, node and leaf.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/PointCloudUtils.h"
#include "core/pclDBObject.h"
#include "pclTestObjects.h"

namespace {

// Two names of one hash: only the first is registered.
class pclHashab : public pclDBObjectClass {
  PCL_DB_CLASS(pclHashab)
 public:
  using pclDBObjectClass::pclDBObjectClass;
};
// Collides with pclHashab: the seven shared letters leave the last two characters at shifts 0 and
// 1, so "ab" adds 97 + 2 * 98 = 293 and "_c" adds 95 + 2 * 99 = 293.
class pclHash_c : public pclDBObjectClass {
  PCL_DB_CLASS(pclHash_c)
 public:
  using pclDBObjectClass::pclDBObjectClass;
};
// And a registered pair of one hash.
class pclHashba : public pclDBObjectClass {
  PCL_DB_CLASS(pclHashba)
 public:
  using pclDBObjectClass::pclDBObjectClass;
};
// Collides with pclHashba in the same way: "ba" adds 98 + 2 * 97 = 292 and "Ze" adds 90 + 2 * 101
// = 292.
class pclHashZe : public pclDBObjectClass {
  PCL_DB_CLASS(pclHashZe)
 public:
  using pclDBObjectClass::pclDBObjectClass;
};

auto& Registry() { return pclDBObjectClassRegistryListClass::Instance(); }

// Registers the hash classes once, checking that their IDs follow in order.
void RegisterHashClasses() {
  // The static makes the body run once per process, however many tests call it and in whatever
  // order; a second run would register the same classes again. The test object classes go first so
  // that the count taken next already includes them.
  static const bool done = [] {
    RegisterTestObjectClasses();
    int before = Registry().NumberOfClasses();
    pclDBObjectClass::RegisterClass<pclHashab>();
    // A lookup now, so that the later additions must rebuild the index.
    EXPECT_EQ(pclDBObjectClass::GetClassReferenceByName("pclHashab"), pclClassOf<pclHashab>());
    pclDBObjectClass::RegisterClass<pclHashba>();
    pclDBObjectClass::RegisterClass<pclHashZe>();
    EXPECT_EQ(Registry().NumberOfClasses(), before + 3);
    // Items are numbered from 1, so before + 1 is the first class added here.
    EXPECT_EQ(Registry().GetItem(before + 1).Reference, pclClassOf<pclHashab>());
    EXPECT_EQ(Registry().GetItem(before + 2).Reference, pclClassOf<pclHashba>());
    EXPECT_EQ(Registry().GetItem(before + 3).Reference, pclClassOf<pclHashZe>());
    return true;
  }();
  (void)done;
}

}  // namespace

TEST(pclDBObjectRegistry, IDsRunInRegistrationOrderAndEveryNameIsFound) {
  RegisterHashClasses();
  int n = Registry().NumberOfClasses();
  for (int i = 1; i <= n; ++i) {
    const pclDBObjectClassItemType& item = Registry().GetItem(i);
    EXPECT_EQ(item.ID, static_cast<uint32_t>(i));
    EXPECT_EQ(pclDBObjectClass::GetClassReferenceByName(item.Name), item.Reference) << item.Name;
    EXPECT_EQ(pclDBObjectClass::GetClassReferenceByID(item.ID), item.Reference);
  }
  // An unknown ID gives null when looked up, whereas GetItem treats a position outside 1 to n as
  // an error.
  EXPECT_EQ(pclDBObjectClass::GetClassReferenceByID(0), nullptr);
  EXPECT_EQ(pclDBObjectClass::GetClassReferenceByID(static_cast<uint32_t>(n + 1)), nullptr);
  EXPECT_THROW(Registry().GetItem(0), pclListIndexError);
  EXPECT_THROW(Registry().GetItem(n + 1), pclListIndexError);
}

TEST(pclDBObjectRegistry, NamesAreComparedNotOnlyTheirHashes) {
  RegisterHashClasses();
  using R = pclDBObjectClassRegistryListClass;
  // Asserted first because the lookups below prove nothing unless the names really collide.
  // pclHash_c then lands on the hash of the registered pclHashab and must still not be found.
  ASSERT_EQ(R::NameHash("pclHashab"), R::NameHash("pclHash_c"));
  ASSERT_EQ(R::NameHash("pclHashba"), R::NameHash("pclHashZe"));
  EXPECT_EQ(pclDBObjectClass::GetClassReferenceByName("pclHash_c"), nullptr);
  EXPECT_EQ(pclDBObjectClass::GetClassReferenceByName(""), nullptr);
  EXPECT_EQ(pclDBObjectClass::GetClassReferenceByName("pcltestmodelclass"), nullptr);  // case counts
  EXPECT_EQ(pclDBObjectClass::GetClassReferenceByName("pclTestModelClass"), pclClassOf<pclTestModelClass>());
}

TEST(pclDBObjectRegistry, HashOverUtf16CodeUnits) {
  using R = pclDBObjectClassRegistryListClass;
  EXPECT_EQ(R::NameHash(""), 0u);
  EXPECT_EQ(R::NameHash("a"), 97u << 1);
  // A character at position p, counted from 1, is shifted left by p modulo 8 and added: 194 + 392
  // = 586.
  EXPECT_EQ(R::NameHash("ab"), (97u << 1) + (98u << 2));
  // Position 8 shifts by 0, position 9 by 1 again.
  EXPECT_EQ(R::NameHash("aaaaaaaaa"), 97u * (2 + 4 + 8 + 16 + 32 + 64 + 128 + 1 + 2));
  // "é" is one UTF-16 unit, "😀" two (D83D DE00).
  EXPECT_EQ(R::NameHash("\xC3\xA9"), 0xE9u << 1);
  // Each half of the surrogate pair takes a position of its own, so the two get shifts 1 and 2.
  EXPECT_EQ(R::NameHash("\xF0\x9F\x98\x80"), (0xD83Du << 1) + (0xDE00u << 2));
  // The sum keeps its low 31 bits.
  std::string longName(200000, '\x7F');
  EXPECT_LT(R::NameHash(longName), 0x80000000u);
}

TEST(pclDBObjectRegistry, AddRefusesATakenID) {
  pclDBObjectClassRegistryListClass list;
  // A list of its own keeps these made-up IDs out of the shared registry. ID 2 goes in before ID
  // 1, so the order checked below must come from the IDs and not from the calls.
  EXPECT_TRUE(list.Add({2, "b", pclClassOf<pclHashba>()}));
  EXPECT_TRUE(list.Add({1, "a", pclClassOf<pclHashab>()}));
  // Name and class are both new here; the ID alone causes the refusal, and the name must not be
  // findable afterwards.
  EXPECT_FALSE(list.Add({2, "c", pclClassOf<pclHash_c>()}));
  ASSERT_EQ(list.NumberOfClasses(), 2);
  EXPECT_EQ(list.GetItem(1).Name, "a");  // kept in ID order
  EXPECT_EQ(list.Find("c"), nullptr);
  EXPECT_EQ(list.Find(2)->Name, "b");
}

TEST(pclDBObject, IdentityParentsAndInterfaces) {
  RegisterTestObjectClasses();
  auto model = Create<pclTestModelClass>(nullptr);
  pclTestNodeClass* node = model->AddNode("n");
  pclTestNodeClass* leaf = node->AddChild("leaf");

  EXPECT_NE(model->GUID(), node->GUID());
  EXPECT_NE(model->GUID(), TGUID{});
  EXPECT_EQ(node->GUID().D3 >> 12, 4);  // a random GUID
  EXPECT_EQ(model->ClassName(), "pclTestModelClass");
  pclDBObjectClass* asBase = leaf;
  EXPECT_EQ(asBase->ClassName(), "pclTestNodeClass");

  // The search begins at the parent, so the model, which has none, does not find itself.
  EXPECT_EQ(model->GetParentOfClass(pclClassOf<pclTestModelClass>()), nullptr);
  EXPECT_EQ(leaf->GetParentOfClass(pclClassOf<pclTestModelClass>()), model.get());
  EXPECT_EQ(leaf->GetParentOfClass(pclClassOf<pclTestNodeClass>()), node);  // never itself
  // A base class matches its descendants too, and the nearest ancestor wins: the node, not the
  // model.
  EXPECT_EQ(leaf->GetParentOfClass(pclClassOf<pclDBObjectClass>()), node);
  EXPECT_EQ(leaf->GetParentOfClass(pclClassOf<pclTestStrayClass>()), nullptr);

  IZqPointsCloudObject* intf = Supports<IZqPointsCloudObject>(leaf);
  ASSERT_NE(intf, nullptr);
  EXPECT_EQ(intf->GetSelf(), static_cast<TObject*>(leaf));
  EXPECT_EQ(intf->GetParent(), Supports<IZqPointsCloudObject>(node));
  EXPECT_EQ(intf->GetGUID(), leaf->GUID());
  // The count is fixed at 1 and does not control lifetime. Ten releases against five additions
  // would destroy a counted object, while this one stays with its owner.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(intf->_AddRef(), 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(intf->_Release(), 1);
  EXPECT_EQ(leaf->Name, "leaf");  // still alive
  // Starts out non-null so that the check below shows a refused query clearing the pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(leaf->QueryInterface(IZqPclViewSetting::IID, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  int drawn = 0;
  leaf->DoInfDraw(nullptr);  // nothing set: nothing happens
  // Counts a call only if the object passed is the leaf's own interface pointer. The lambda holds
  // references to locals, so it must not be called after this test ends.
  intf->SetOnDraw([&](IZqPointsCloudObject* o, TZqOpenGL*) { drawn += o == intf; });
  leaf->DoInfDraw(nullptr);
  EXPECT_EQ(drawn, 1);

  leaf->ChangeParent(model.get());
  EXPECT_EQ(leaf->Parent(), model.get());
}

TEST(pclDBObject, GUIDText) {
  // Lower-case digits are read, upper-case ones are written. The refused texts are an empty one,
  // one without braces, one with a letter that is no hex digit and one with a wrong separator.
  const TGUID g = pclStrToGUID("{5c35578d-b529-4eee-9aef-d0a3b134a1b8}");
  EXPECT_EQ(g.ToString(), "{5C35578D-B529-4EEE-9AEF-D0A3B134A1B8}");
  for (const char* bad : {"", "5C35578D-B529-4EEE-9AEF-D0A3B134A1B8", "{5C35578D-B529-4EEE-9AEF-D0A3B134A1BX}",
                          "{5C35578D+B529-4EEE-9AEF-D0A3B134A1B8}"})
    EXPECT_THROW(pclStrToGUID(bad), EZqError) << bad;
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) seen.insert(pclNewGUID().ToString());
  EXPECT_EQ(seen.size(), 1000u);
}

// ReferenceAs passes a fitting object through and lets null stay null. Anything else raises an
// error that names the reference, its holder's class, the class wanted and the class found.
TEST(pclDBObject, WrongReferenceClassIsAClearError) {
  auto model = Create<pclTestModelClass>(nullptr);
  pclTestNodeClass* node = model->AddNode("n");
  EXPECT_EQ(ReferenceAs<pclTestModelClass>(node, "Model", model.get()), model.get());
  EXPECT_EQ(ReferenceAs<pclTestModelClass>(node, "Model", nullptr), nullptr);
  try {
    ReferenceAs<pclTestModelClass>(node, "Model", node);
    FAIL();
  } catch (const EZqError& e) {
    EXPECT_STREQ(e.what(),
                 "Reference \"Model\" of pclTestNodeClass must be pclTestModelClass, not pclTestNodeClass");
  }
}
