// Operations of neighbouring parts of the model subsystem that the geometry
// kernel calls: edge discretisation and the boundary-node list of the model
// file (now in EdgeDiscretisation.h and BoundaryRing.h), and the
// problem-document hooks whose stand-ins KernelSeams.cpp still holds; each
// stand-in goes when its real operation arrives.  Mesh removal is in
// MeshBuilder.cpp.
#pragma once

#include "model/BoundaryRing.h"
#include "model/EdgeDiscretisation.h"
