// The caller's line behind the FOSSIL seam (placeholder interface).
#pragma once
#include <memory>

#include "platform/fossil_driver.h"

std::unique_ptr<FossilDriver> MakeLineDriver();
void RestoreLinesOnExit();
bool PortIsStdio(int portArg);
