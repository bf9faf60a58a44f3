// The keyframe editor's files in ROOT.FIB: its six textures, stored raw, and the camera marker.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/kivdata/kd_engine.h"
#include "tools/kivdata/kd_mesh.h"

// The camera marker: a box body with a lens hood widening towards +z (where a camera looks),
// a viewfinder on top and two film reels above it; centred on its vertex mean.
KdMesh kdCameraMesh();
// A mesh as a 3D Studio ASCII export ("Tri-mesh" with numbered vertices and faces), written
// so that the reader's (C, B, A) order gives back the mesh's own triangle order.
std::vector<uint8_t> kdAscBytes(const KdMesh& mesh, const char* objectName);

// Appends "metal.pic" .. "mcd.pic" (65536 bytes each, the act-two texture designs in slot
// order) and "camera.asc".
void kdEditorFiles(std::vector<KdFile>& out);
