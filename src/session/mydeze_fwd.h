// SPDX-License-Identifier: Apache-2.0
#pragma once

// The names the controller's parts need of it and of the board, without
// their headers (each part's header is included by the controller's).
namespace pellumo {
class MyDeze;
class CCQizi;
class Toolbar;
struct ToolbarButton;
}  // namespace pellumo
