// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

namespace pellumo::engine {

enum class NodeKind { Empty, Sprite, Text, Polyline, Rect };

// A drawable in world units. Children are placed relative to their parent and
// scaled with it; drawing order is by layer, then tree order.
class Node {
  public:
    explicit Node(NodeKind kind = NodeKind::Empty) : kind(kind) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    NodeKind kind;
    std::string name;
    Vec3 localPosition;
    float scale = 1.f;
    bool shown = true;
    Color tint;
    float widthFactor = 1.f;  // drawing only, not inherited: a tile turning over
    int layer = 0;            // added to the parent's: drawn after lower layers

    int sprite = -1;   // Sprite: sheet entry
    Vec2 size;         // Sprite and Rect: size at scale 1, centred on the position
    std::string text;  // Text: UTF-8, centred on the position
    float textHeight = 0.5f;
    bool textBold = false;
    float textMaxWidth = 0;    // Text: world units; a longer line is drawn smaller (0: any)
    std::vector<Vec2> points;  // Polyline: in the node's own coordinates
    float lineWidth = 0.04f;

    Node* AddChild(NodeKind kind = NodeKind::Empty);
    Node* AddChild(std::unique_ptr<Node> child);
    // Destroys a direct child and everything below it; false when not a child.
    bool RemoveChild(Node* child);
    void RemoveAllChildren() { children_.clear(); }
    Node* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }

    Vec3 WorldPosition() const;
    void SetWorldPosition(const Vec3& p);
    float WorldScale() const;
    bool ShownInHierarchy() const;

  private:
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
};

}  // namespace pellumo::engine
