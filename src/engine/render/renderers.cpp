/*
 * Registers the drawable components in per-type live lists while they are enabled, which is where
 * the draw list finds them. It also manages a mesh renderer's material slots and a line's points.
 * Enabling and disabling must stay paired, or a list would keep a pointer to a component that
 * should no longer be drawn.
 */
#include "engine/render/renderers.hpp"

#include "engine/core/log.hpp"
#include "engine/render/live_list.hpp"

namespace plat {

// --- MeshRenderer ----------------------------------------------------------------------------

MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat) : mesh(std::move(m)) {
  // A null material is not stored, so the list stays empty and the renderer is left out of
  // drawing.
  if (mat) materials.push_back(std::move(mat));
}

// Only the first slot changes. If it held the private copy, the next instance_material() call
// clones the new material.
void MeshRenderer::set_material(std::shared_ptr<Material> m) {
  if (materials.empty())
    materials.push_back(std::move(m));
  else
    materials.front() = std::move(m);
}

std::shared_ptr<Material> MeshRenderer::instance_material() {
  if (materials.empty() || !materials.front()) return nullptr;
  // A new shared material set since the copy was made gets a new copy.
  if (!instance_ || materials.front() != instance_) {
    instance_ = materials.front()->clone(materials.front()->name + " (instance)");
    // The copy takes the first slot, so drawing uses it and the next call finds it there and
    // returns it.
    materials.front() = instance_;
  }
  return instance_;
}

std::shared_ptr<Material> MeshRenderer::material_for(std::size_t submesh) const {
  if (materials.empty()) return nullptr;
  // With two materials, submesh 4 gets materials[1]. A null slot is returned as null, and the draw
  // list skips that submesh.
  return submesh < materials.size() ? materials[submesh] : materials.back();
}

void MeshRenderer::on_enable() { LiveList<MeshRenderer>::add(this); }
void MeshRenderer::on_disable() { LiveList<MeshRenderer>::remove(this); }

// --- Projector, LensFlare, TextMesh ----------------------------------------------------------

void Projector::on_enable() { LiveList<Projector>::add(this); }
void Projector::on_disable() { LiveList<Projector>::remove(this); }
void LensFlare::on_enable() { LiveList<LensFlare>::add(this); }
void LensFlare::on_disable() { LiveList<LensFlare>::remove(this); }
void TextMesh::on_enable() { LiveList<TextMesh>::add(this); }
void TextMesh::on_disable() { LiveList<TextMesh>::remove(this); }

// --- LineRenderer ----------------------------------------------------------------------------

LineRenderer::LineRenderer() : points_{{0, 0, 0}, {0, 0, 1}} {}

// A negative count empties the list. Shrinking drops points from the end; growing keeps the
// existing ones.
void LineRenderer::set_position_count(int n) { points_.resize(n < 0 ? 0 : static_cast<std::size_t>(n)); }

void LineRenderer::set_position(int index, const Vec3& p) {
  if (index < 0 || index >= position_count()) {
    log_warn("line renderer on " + object().name + ": point " + std::to_string(index) + " outside " +
             std::to_string(position_count()) + " points, ignored");
    return;
  }
  points_[static_cast<std::size_t>(index)] = p;
}

Vec3 LineRenderer::get_position(int index) const {
  // Unlike set_position(), a bad index is not logged: it gives a default point, which
  // world_position() still transforms when points are local.
  if (index < 0 || index >= position_count()) return {};
  return points_[static_cast<std::size_t>(index)];
}

Vec3 LineRenderer::world_position(int index) const {
  const Vec3 p = get_position(index);
  return use_world_space ? p : object().transform_point(p);
}

void LineRenderer::on_enable() { LiveList<LineRenderer>::add(this); }
void LineRenderer::on_disable() { LiveList<LineRenderer>::remove(this); }

}  // namespace plat
