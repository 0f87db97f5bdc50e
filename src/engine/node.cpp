// SPDX-License-Identifier: Apache-2.0
#include "engine/node.h"

#include <algorithm>

namespace pellumo::engine {

// Keeps a tree in which each parent owns its children and each child points back to its parent,
// and works out world placement by walking up those links on each call, with nothing cached.
Node* Node::AddChild(NodeKind k) { return AddChild(std::make_unique<Node>(k)); }

Node* Node::AddChild(std::unique_ptr<Node> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
    return children_.back().get();
}

bool Node::RemoveChild(Node* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return false;
    children_.erase(it);
    return true;
}

Vec3 Node::WorldPosition() const {
    if (!parent_) return localPosition;
    // The node's own scale plays no part: under a parent at x 10 with world scale 2, local x 3
    // lands at 16.
    return parent_->WorldPosition() + localPosition * parent_->WorldScale();
}

void Node::SetWorldPosition(const Vec3& p) {
    if (!parent_) {
        localPosition = p;
        return;
    }
    float s = parent_->WorldScale();
    Vec3 rel = p - parent_->WorldPosition();
    // Undoes WorldPosition; a parent scaled to zero cannot be divided by.
    localPosition = s != 0 ? rel * (1.f / s) : rel;
}

float Node::WorldScale() const { return parent_ ? parent_->WorldScale() * scale : scale; }

bool Node::ShownInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->shown) return false;
    return true;
}

}  // namespace pellumo::engine
