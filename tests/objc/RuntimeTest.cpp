/*
 * Exercises class lookup, message sends, instance variables and method hooks with two small
 * classes. Animal registers three selectors and Bird registers none, so a send to a Bird has to
 * find its entry through the superclass. The speak and greet methods and the hook append to one
 * shared list of calls, which the fixture empties before each of its tests. Comparing that list
 * shows what ran and in which order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objc/NSObject.h"
#include "substrate/substrate.h"

namespace {

std::vector<std::string> calls;

class Animal : public NSObject {
    OBJC_INTERFACE(Animal)
public:
    virtual void speak() { calls.push_back("Animal speak"); }
    int legs() const { return 4; }
    void greet(id other) { calls.push_back(std::string("greet ") + class_getName(object_getClass(other))); }
    int weight = 7;
};

class Bird : public Animal {
    OBJC_INTERFACE(Bird)
public:
    void speak() override { calls.push_back("Bird speak"); }
};

}  // namespace

// The speak entry names a virtual member, so a send to a Bird runs Bird's override although Bird
// lists no entry of its own.
OBJC_IMPLEMENTATION(Animal, NSObject, {"speak", objc::method<&Animal::speak>()},
                    {"legs", objc::method<&Animal::legs>()}, {"greet:", objc::method<&Animal::greet>()})
OBJC_IMPLEMENTATION(Bird, Animal)

namespace {

// Filled in by MSHookMessageEx with the implementation it replaces; hookedSpeak calls through it,
// so the hook must be placed before hookedSpeak can run.
void (*savedSpeak)(id, SEL) = nullptr;
void hookedSpeak(id self, SEL cmd) {
    calls.push_back("hook before");
    savedSpeak(self, cmd);
}

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
};

TEST_F(RuntimeTest, ClassesAreFoundByNameWithTheirSuperclassChain) {
    EXPECT_EQ(objc_getClass("Bird"), Bird::classObject());
    EXPECT_EQ(class_getSuperclass(Bird::classObject()), Animal::classObject());
    EXPECT_EQ(objc_getClass("NoSuchClass"), nullptr);

    auto bird = class_createInstance(objc_getClass("Bird"));
    ASSERT_NE(bird, nullptr);
    EXPECT_TRUE(bird->isMemberOfClass(Bird::classObject()));
    EXPECT_FALSE(bird->isMemberOfClass(Animal::classObject()));
    EXPECT_TRUE(bird->isKindOfClass(Animal::classObject()));
    EXPECT_TRUE(bird->isKindOfClass(NSObject::classObject()));
}

TEST_F(RuntimeTest, SendsReachInheritedEntriesAndDispatchToOverrides) {
    auto bird = Bird::alloc();
    objc_msgSend<void>(bird.get(), "speak");
    objc_msgSend<void, id>(bird.get(), "greet:", bird.get());
    EXPECT_EQ(objc_msgSend<int>(bird.get(), "legs"), 4);
    EXPECT_EQ(calls, (std::vector<std::string>{"Bird speak", "greet Bird"}));
    EXPECT_TRUE(bird->respondsToSelector("greet:"));
    EXPECT_FALSE(bird->respondsToSelector("fly"));
}

TEST_F(RuntimeTest, InstanceVariablesAreReadByNameAndType) {
    // Being static, the registration runs once per process, so a repeated run of this test does
    // not add the same name to the class again.
    static const bool added = class_addIvar(Animal::classObject(), "weight", objc::ivar(&Animal::weight));
    ASSERT_TRUE(added);
    auto bird = Bird::alloc();
    bird->weight = 3;
    ASSERT_NE(object_getIvar<int>(bird.get(), "weight"), nullptr);
    EXPECT_EQ(*object_getIvar<int>(bird.get(), "weight"), 3);
    // A type other than the registered int gives null, just as an unknown name does, so the caller
    // never reads the field as the wrong type.
    EXPECT_EQ(object_getIvar<double>(bird.get(), "weight"), nullptr);
    EXPECT_EQ(object_getIvar<int>(bird.get(), "height"), nullptr);
}

TEST_F(RuntimeTest, HookOnSubclassKeepsTheInheritedImplementationAndLeavesTheSuperclassAlone) {
    MSHookMessageEx(Bird::classObject(), "speak", reinterpret_cast<IMP>(&hookedSpeak),
                    reinterpret_cast<IMP*>(&savedSpeak));
    ASSERT_NE(savedSpeak, nullptr);

    auto bird = Bird::alloc();
    auto animal = Animal::alloc();
    objc_msgSend<void>(bird.get(), "speak");
    objc_msgSend<void>(animal.get(), "speak");
    EXPECT_EQ(calls, (std::vector<std::string>{"hook before", "Bird speak", "Animal speak"}));
}

TEST_F(RuntimeTest, HookOnAMissingClassOrSelectorChangesNothing) {
    IMP saved = nullptr;
    MSHookMessageEx(nullptr, "speak", reinterpret_cast<IMP>(&hookedSpeak), &saved);
    MSHookMessageEx(Animal::classObject(), "fly", reinterpret_cast<IMP>(&hookedSpeak), &saved);
    // Still null because neither call wrote to it, which is how a caller can tell that no hook was
    // placed.
    EXPECT_EQ(saved, nullptr);
    EXPECT_FALSE(Animal::alloc()->respondsToSelector("fly"));
}

TEST(RuntimeDeathTest, WrongArgumentTypesAndUnknownSelectorsStopWithAMessage) {
    auto animal = Animal::alloc();
    // The entry for greet: takes one id, and this send passes no argument.
    EXPECT_DEATH(objc_msgSend<void>(animal.get(), "greet:"), "argument types");
    EXPECT_DEATH(objc_msgSend<void>(animal.get(), "fly"), "unrecognized selector");
}

}  // namespace
