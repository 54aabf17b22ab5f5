// Files that older writers or earlier versions left: the reader keeps what it can, mends what it
// must and counts the rest by kind, and the open goes on.

#include "ObjectFileFixture.h"

#include "files/ObjectFileFormat.h"

namespace {

// A camera record and the three objects of one group, from its members and mouse positions.
std::string Group(const std::string& members, const std::string& mouse)
{
    // An empty list counts 0, "0,1,2,3" counts 4; for mouse text "1;2;, 3;4;" there are 4
    // semicolons, so 5 / 2 gives 2 positions, and "9;9;" gives 3 / 2 = 1.
    const auto count = [](const std::string& list, char separator) {
        return list.empty() ? 0 : std::count(list.begin(), list.end(), separator) + 1;
    };
    std::string camera = "CamGridStats {";
    for (int k = 0; k < 20; ++k)
        camera += " " + std::to_string(k) + ".5;";
    camera += " }\n";
    return camera + "INTARRAY { 0; " + std::to_string(count(members, ',')) + "; " + members + "; }\n" +
           "POINTARRAY { 0; " + std::to_string(count(mouse, ';') / 2) + "; " + mouse + "; }\n";
}

// Five vertices and one face; vertex 4 at (2, 2, 0) is used only by groups.
const std::string kHead = R"(xof 0303txt 0032
MeshVertices { 5; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;, 2.0;2.0;0.0;; }
MeshFaces { 1; 3; 0,1,2;; }
)";

struct Case {
    const char* what;
    std::string body;                                // after the head
    std::vector<std::vector<std::uint32_t>> members; // per group read
    std::vector<std::size_t> mouseCounts;            // per group read
    ObjectFileLosses losses;
};

// Arguments follow the order of the fields assigned below.
ObjectFileLosses Losses(std::size_t mended, std::size_t dropped, std::size_t missing, std::size_t faces, std::size_t skipped)
{
    ObjectFileLosses l;
    l.groupsMended = mended;
    l.membersDropped = dropped;
    l.groupsMissing = missing;
    l.facesDropped = faces;
    l.objectsSkipped = skipped;
    return l;
}

} // namespace

TEST(ObjectFileOpen, WhatCannotBeKeptIsMendedOrSkippedAndCounted)
{
    const std::string four = "0,1,2,3";
    const std::string fourAt = "1;2;, 3;4;, 5;6;, 7;8;";
    // Expected results: a fifth position is trimmed and a missing one padded (one mended group
    // each); members 7 and 5 exceed vertices 0 to 4 and are dropped with their positions, leaving
    // {0, 2}; a group whose camera is missing loses its two objects (1 missing, 2 skipped); an
    // extra group after the announced count skips its three objects; a second MeshVertices and
    // PTGROUPS are skipped as two objects.
    const Case cases[] = {
        {"clean", "PTGROUPS { 2; }\n" + Group(four, fourAt) + Group("4", "9;9;"), {{0, 1, 2, 3}, {4}}, {4, 1}, {}},
        // Brush groups of older writers: 4 points, 5 positions; the group after it is kept too.
        {"one position more", "PTGROUPS { 2; }\n" + Group(four, fourAt + ", 9;9;") + Group("4", "9;9;"),
         {{0, 1, 2, 3}, {4}}, {4, 1}, Losses(1, 0, 0, 0, 0)},
        {"one position less", "PTGROUPS { 1; }\n" + Group(four, "1;2;, 3;4;, 5;6;"), {{0, 1, 2, 3}}, {4},
         Losses(1, 0, 0, 0, 0)},
        {"no positions", "PTGROUPS { 1; }\n" + Group("0,1", ""), {{0, 1}}, {2}, Losses(1, 0, 0, 0, 0)},
        // Left by an earlier Set To Frame: members beyond the points.
        {"members naming missing points", "PTGROUPS { 1; }\n" + Group("0,7,2,5", fourAt), {{0, 2}}, {2},
         Losses(0, 2, 0, 0, 0)},
        {"stray object between groups", "PTGROUPS { 2; }\n" + Group(four, fourAt) + "INTARRAY { 0; 1; 3; }\n" + Group("4", "9;9;"),
         {{0, 1, 2, 3}, {4}}, {4, 1}, Losses(0, 0, 0, 0, 1)},
        {"group without its camera", "PTGROUPS { 2; }\nINTARRAY { 0; 1; 3; }\nPOINTARRAY { 0; 1; 1;1;; }\n" + Group("4", "9;9;"),
         {{4}}, {1}, Losses(0, 0, 1, 0, 2)},
        {"more groups announced than held", "PTGROUPS { 3; }\n" + Group("4", "9;9;"), {{4}}, {1}, Losses(0, 0, 2, 0, 0)},
        {"more groups held than announced", "PTGROUPS { 1; }\n" + Group("4", "9;9;") + Group("3", "9;9;"), {{4}}, {1},
         Losses(0, 0, 0, 0, 3)},
        {"unknown object", "Spacer { 1; }\nPTGROUPS { 0; }\n", {}, {}, Losses(0, 0, 0, 0, 1)},
        {"second model", "PTGROUPS { 0; }\nMeshVertices { 1; 0.0;0.0;0.0;; }\nPTGROUPS { 0; }\n", {}, {},
         Losses(0, 0, 0, 0, 2)},
        {"short face", "PTGROUPS { 0; }\n", {}, {}, Losses(0, 0, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string head = kHead;
        if (std::string(c.what) == "short face")
            head.replace(head.find("1; 3; 0,1,2;;"), 13, "2; 3; 0,1,2;, 2; 3,4;;");
        ObjectFileImage image;
        const FileResult r = ParseObjectFile(head + c.body, image);
        ASSERT_TRUE(r.ok) << r.message;
        ASSERT_EQ(image.groups.size(), c.members.size());
        for (std::size_t g = 0; g < c.members.size(); ++g) {
            EXPECT_EQ(image.groups[g].points, c.members[g]);
            EXPECT_EQ(image.groups[g].mouse.size(), c.mouseCounts[g]);
        }
        const ObjectFileLosses& l = image.losses;
        EXPECT_EQ(l.groupsMended, c.losses.groupsMended);
        EXPECT_EQ(l.membersDropped, c.losses.membersDropped);
        EXPECT_EQ(l.groupsMissing, c.losses.groupsMissing);
        EXPECT_EQ(l.facesDropped, c.losses.facesDropped);
        EXPECT_EQ(l.objectsSkipped, c.losses.objectsSkipped);
        EXPECT_EQ(l.Any(), c.losses.Any());
        // Lines gives one line for each kind whose count is not zero.
        EXPECT_EQ(l.Lines().size(), static_cast<std::size_t>(!!l.groupsMended + !!l.membersDropped + !!l.groupsMissing +
                                                             !!l.facesDropped + !!l.objectsSkipped));
        // Nothing else changes: the mesh is the file's.
        EXPECT_EQ(image.mesh.vertices.size(), 5u);
        // What was read writes out and reads back the same, with nothing more to mend.
        std::string written;
        {
            QTemporaryDir dir;
            const std::string out = dir.filePath("again.qzm").toStdString();
            // The repaired image is written and read back from a temporary folder that is removed
            // at the closing brace.
            ASSERT_TRUE(SaveObjectFileImage(out, image, {}).ok);
            written = ReadBytes(out);
        }
        ObjectFileImage again;
        ASSERT_TRUE(ParseObjectFile(written, again).ok);
        // A second read finds nothing to mend, and every group holds exactly one mouse position
        // per member.
        EXPECT_FALSE(again.losses.Any());
        ASSERT_EQ(again.groups.size(), image.groups.size());
        for (std::size_t g = 0; g < image.groups.size(); ++g)
            EXPECT_EQ(again.groups[g].mouse.size(), image.groups[g].points.size());
    }
}

TEST(ObjectFileOpen, LossesAreToldByCountAndKind)
{
    ObjectFileLosses l;
    EXPECT_TRUE(l.Lines().empty());
    l.groupsMended = 1;
    l.membersDropped = 3;
    l.objectsSkipped = 2;
    const std::vector<std::string> lines = l.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // A count of 1 is told in the singular ("group"), other counts in the plural ("objects").
    EXPECT_EQ(lines[0], "1 group with more or fewer mouse positions than points (positions padded or trimmed)");
    EXPECT_EQ(lines[1], "3 group members naming points the file does not have (dropped)");
    EXPECT_EQ(lines[2], "2 objects that could not be placed (skipped)");
}
