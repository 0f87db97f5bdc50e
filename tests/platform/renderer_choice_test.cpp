// SPDX-License-Identifier: Apache-2.0
// The window takes the accelerated renderer only on a GL a graphics card
// draws: a GL drawn by the processor is slower than SDL's software renderer
// and costs several times its memory.
#include "platform/sdl/renderer_choice.h"

#include <gtest/gtest.h>

TEST(RendererChoice, TellsAGlDrawnByTheProcessorFromAGraphicsCard) {
    const struct {
        const char* glRenderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pellumo::platform::IsSoftwareGl(c.glRenderer), c.software) << c.glRenderer;
}
