// The planes of the keyboard's rotate keys: the final mesh's points turn about their box's centre
// in one of the three axis planes. The edit controller does the turning (and the scaling), so the
// points, their markers and the final mesh move together.
#pragma once

enum class MeshPlane { YZ, XZ, XY };
