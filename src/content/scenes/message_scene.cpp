/*
 * Registers a scene that shows a title and a wrapped explanation over a plain full-screen
 * backdrop. The whole layout is made inside the registered builder, on the engine handed to it,
 * and needs nothing but the two strings.
 */
#include "content/scenes/message_scene.hpp"

#include "engine/ui/ui.hpp"

namespace content {

void register_message_scene(plat::Engine& engine, const std::string& name, const std::string& title,
                            const std::string& body) {
  // The strings are captured by value because the builder can run after the caller's references
  // have ended.
  engine.register_scene(name, [title, body](plat::Engine& e) {
    namespace ui = plat::ui;
    plat::Object& root = e.create("Canvas");
    root.add<ui::Canvas>();
    ui::Rect::add(root, {.anchor_min = ui::anchor::bottom_left, .anchor_max = ui::anchor::top_right, .size = {0, 0}});
    plat::Object& back = e.create("Backdrop", &root);
    // Unlike the two texts, the backdrop isn't held to the safe area, so its colour also covers
    // the screen's edges.
    ui::Rect::add(back, {.anchor_min = ui::anchor::bottom_left, .anchor_max = ui::anchor::top_right, .size = {0, 0}});
    back.add<ui::Image>().color = plat::Color::hex(0x101820);
    plat::Object& head = e.create("Title", &root);
    ui::Rect::add(head, {.position = {0, 180}, .size = {1600, 140}, .in_safe_area = true});
    auto& hl = head.add<ui::Label>();
    hl.text = title;
    hl.font_size = 72;
    hl.bold = true;
    hl.color = plat::Color::hex(0xFFB000);
    plat::Object& text = e.create("Reason", &root);
    ui::Rect::add(text, {.position = {0, -80}, .size = {1500, 360}, .in_safe_area = true});
    auto& tl = text.add<ui::Label>();
    tl.text = body;
    tl.font_size = 40;
    tl.wrap = true;
  });
}

}  // namespace content
