/*
 * Replays one table of scripted operations against three growable array types. Each step's result
 * is checked, then the final elements, dwEmptyEnd and the out-of-memory boxes captured by a
 * ScriptedResponder. Allocation failure is injected with qtz::FailAllocations and switched off
 * after every case. Separate tests cover the mouse array's two-int setAt, handing a block over by
 * move, and reference counts held by the face-pointer array.
 */
#include "model/GrowableArray.h"

#include "platform/rm/Face.h"
#include "platform/ui/ScriptedResponder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

enum class Op { Allocate, Grow, GrowByEmptyEnd, SetAt, RemoveAt, Reset, FailNextAllocation };

// succeeds is the return value the step must give. An unlisted value is 0, and an unlisted outcome
// is success.
struct Step {
    Op op;
    std::uint32_t arg = 0; // size or index
    int value = 0;
    bool succeeds = true;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> expected; // the elements afterwards; their number is the count
    // The dwEmptyEnd expected at the end is the count the last growByEmptyEnd started from. For
    // example, {1, 2, 3} grown by 2 leaves 3.
    std::uint32_t emptyEnd = 0;
    std::vector<Op> outOfMemory = {}; // operations that report out of memory, in order
};

// The same rules hold for every member of the family; elements are built from small ints.
std::uint32_t Element(std::uint32_t*, int v) { return static_cast<std::uint32_t>(v); }
float Element(float*, int v) { return static_cast<float>(v) + 0.5f; }
Point2 Element(Point2*, int v) { return {v, -v}; }

// Make maps 0 to a value-initialised T, so zero-filled slots match an expected 0 for every type.
// Other values go through Element, whose overload is picked by the null pointer's type alone; the
// float one adds 0.5.
template <typename T>
T Make(int v)
{
    return v == 0 ? T{} : Element(static_cast<T*>(nullptr), v);
}

template <typename Array>
void RunCase(const Case& c, const char* typeName, const char* growByEmptyEndText)
{
    using T = std::remove_cvref_t<decltype(std::declval<Array&>()[0])>;
    SCOPED_TRACE(std::string(typeName) + ": " + c.name);
    ui::ScriptedResponder responder;
    Array array;
    array.init();
    std::vector<std::string> expectedTexts;
    for (const Step& s : c.steps) {
        const std::uint32_t countBefore = array.count();
        bool result = true;
        switch (s.op) {
        case Op::Allocate: result = array.allocate(s.arg); break;
        case Op::Grow: result = array.grow(Make<T>(s.value)); break;
        case Op::GrowByEmptyEnd: result = array.growByEmptyEnd(s.arg); break;
        case Op::SetAt: result = array.setAt(s.arg, Make<T>(s.value)); break;
        case Op::RemoveAt: result = array.removeAt(s.arg); break;
        case Op::Reset: array.reset(); break;
        // The operation after this step meets a failing allocation, so its expected result is
        // false.
        case Op::FailNextAllocation: qtz::FailAllocations(0); break;
        }
        EXPECT_EQ(result, s.succeeds) << "step " << (&s - c.steps.data());
        // A refused Allocate is exempt from this check: the "failed allocate" case shows it leaves
        // the array empty rather than at its old count.
        if (!result && s.op != Op::Allocate) {
            EXPECT_EQ(array.count(), countBefore) << "a refused operation changed the count";
        }
    }
    // Turns injected failures off, so that a failure still pending cannot reach the next case or
    // array type.
    qtz::FailAllocations(0, 0);

    ASSERT_EQ(array.count(), c.expected.size());
    ASSERT_EQ(array.elements().size(), c.expected.size());
    for (std::uint32_t i = 0; i < array.count(); ++i)
        EXPECT_EQ(array[i], Make<T>(c.expected[i])) << "element " << i;
    EXPECT_EQ(array.dwEmptyEnd(), c.emptyEnd);

    ASSERT_EQ(responder.messages.size(), c.outOfMemory.size());
    for (std::size_t i = 0; i < c.outOfMemory.size(); ++i) {
        const ui::MessageBoxCall& box = responder.messages[i];
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.type, ui::MB_OK);
        EXPECT_EQ(box.caption, "Out of Memory Error");
        // Only a failing growByEmptyEnd on the float array shows its own text. Every other failing
        // operation shows the shared out-of-memory text.
        EXPECT_EQ(box.text, c.outOfMemory[i] == Op::GrowByEmptyEnd ? growByEmptyEndText : qtz::kOutOfMemoryText);
    }
}

} // namespace

TEST(GrowableArrays, FamilyRules)
{
    using enum Op;
    // In the setAt case, growByEmptyEnd(3) makes three zeros. setAt then refuses index 2 as the
    // last slot, and 3 and 0xFFFFFFFF as beyond the array, so only 4 and 7 land. In the group-list
    // case, k + 1 slots leave the last one at 0.
    const Case cases[] = {
        {"append to an empty array", {{Allocate, 0}, {Grow, 0, 5}}, {5}},
        {"appends keep their order", {{Grow, 0, 1}, {Grow, 0, 2}, {Grow, 0, 3}}, {1, 2, 3}},
        {"allocate gives zeroed elements", {{Grow, 0, 7}, {GrowByEmptyEnd, 1}, {Allocate, 3}}, {0, 0, 0}},
        {"setAt never writes the last slot",
         {{GrowByEmptyEnd, 3}, {SetAt, 2, 9, false}, {SetAt, 1, 7}, {SetAt, 0, 4}, {SetAt, 3, 1, false},
          {SetAt, 0xFFFFFFFF, 1, false}},
         {4, 7, 0}},
        {"setAt on an empty array", {{Allocate, 0}, {SetAt, 0, 1, false}}, {}},
        {"growByEmptyEnd adds zeros after the old elements",
         {{Grow, 0, 1}, {Grow, 0, 2}, {Grow, 0, 3}, {GrowByEmptyEnd, 2}}, {1, 2, 3, 0, 0}, 3},
        {"a group list: k + 1 slots, the terminator stays 0",
         {{Allocate, 0}, {GrowByEmptyEnd, 3}, {SetAt, 0, 10}, {SetAt, 1, 11}, {SetAt, 2, 12, false}}, {10, 11, 0}},
        {"removeAt the only element", {{Grow, 0, 8}, {RemoveAt, 0}}, {}},
        {"removeAt moves the rest down", {{Grow, 0, 1}, {Grow, 0, 2}, {Grow, 0, 3}, {Grow, 0, 4}, {RemoveAt, 1}}, {1, 3, 4}},
        {"removeAt the last element", {{Grow, 0, 1}, {Grow, 0, 2}, {RemoveAt, 1}}, {1}},
        {"removeAt beyond the array does nothing", {{Grow, 0, 1}, {RemoveAt, 1, 0, false}, {Reset}, {RemoveAt, 0, 0, false}}, {}},
        {"reset empties and clears dwEmptyEnd", {{Grow, 0, 1}, {GrowByEmptyEnd, 2}, {Reset}}, {}},
        {"growth after reset starts from nothing", {{GrowByEmptyEnd, 2}, {Reset}, {Grow, 0, 6}}, {6}},
        {"failed append keeps the array",
         {{Grow, 0, 1}, {FailNextAllocation}, {Grow, 0, 2, false}}, {1}, 0, {Grow}},
        {"failed allocate leaves it empty",
         {{Grow, 0, 1}, {FailNextAllocation}, {Allocate, 3, 0, false}}, {}, 0, {Allocate}},
        {"failed growByEmptyEnd keeps the array",
         {{Grow, 0, 1}, {GrowByEmptyEnd, 1}, {FailNextAllocation}, {GrowByEmptyEnd, 4, 0, false}}, {1, 0}, 1,
         {GrowByEmptyEnd}},
        {"failed removeAt keeps the array",
         {{Grow, 0, 1}, {Grow, 0, 2}, {FailNextAllocation}, {RemoveAt, 0, 0, false}}, {1, 2}, 0, {RemoveAt}},
        {"absurd growth is refused as out of memory",
         {{Grow, 0, 1}, {GrowByEmptyEnd, 0xFFFFFFFF, 0, false}, {GrowByEmptyEnd, 0x7FFFFFFF, 0, false}}, {1}, 0,
         {GrowByEmptyEnd, GrowByEmptyEnd}},
    };
    // Every case runs on each array, paired with the text that array's growByEmptyEnd failure
    // shows.
    for (const Case& c : cases) {
        RunCase<CQTZULONGARRAY>(c, "CQTZULONGARRAY", qtz::kOutOfMemoryText);
        RunCase<CQTZFLOATARRAY>(c, "CQTZFLOATARRAY", qtz::kFloatGrowOutOfMemoryText);
        RunCase<CQTZMOUSEARRAY>(c, "CQTZMOUSEARRAY", qtz::kOutOfMemoryText);
    }
}

TEST(GrowableArrays, MouseArraySetsBothMembers)
{
    CQTZMOUSEARRAY mouse;
    // Two zero slots: index 1 is the last one, so setAt refuses it and that element stays {0, 0}.
    ASSERT_TRUE(mouse.growByEmptyEnd(2));
    EXPECT_TRUE(mouse.setAt(0, 120, -7));
    EXPECT_FALSE(mouse.setAt(1, 5, 5));
    EXPECT_EQ(mouse[0], (Point2{120, -7}));
    EXPECT_EQ(mouse[1], (Point2{0, 0}));
}

TEST(GrowableArrays, MovingAHeaderHandsItsBlockOver)
{
    CQTZULONGARRAY local;
    local.grow(4);
    local.grow(5);
    const std::uint32_t* block = local.items();
    // After the move, owner holds the very same block and local reports no elements, so the block
    // has a single owning header.
    CQTZULONGARRAY owner = std::move(local);
    EXPECT_EQ(owner.items(), block);
    EXPECT_EQ(owner.count(), 2u);
    EXPECT_EQ(local.count(), 0u);
}

TEST(GrowableArrays, FaceListHoldsOneReferencePerEntry)
{
    // New slots are empty handles, and handles survive every reallocation without extra references.
    CQTZPTRARRAY faces;
    faces.init();
    const std::shared_ptr<rm::Face> face = rm::Face::Create();
    ASSERT_TRUE(faces.grow(face));
    ASSERT_TRUE(faces.growByEmptyEnd(2));
    ASSERT_TRUE(faces.grow(rm::Face::Create()));
    EXPECT_EQ(faces[0], face);
    EXPECT_EQ(faces[1], nullptr);
    EXPECT_NE(faces[3], nullptr);
    // The two references are this test's face and the array's slot 0. The empty slots and the
    // second Face add none to it.
    EXPECT_EQ(face.use_count(), 2);
    ASSERT_TRUE(faces.removeAt(0));
    EXPECT_EQ(face.use_count(), 1);
    faces.grow(face);
    // release drops the reference taken by the re-added entry and empties the array, bringing the
    // count back to 1.
    faces.release();
    EXPECT_EQ(faces.count(), 0u);
    EXPECT_EQ(face.use_count(), 1);
}
