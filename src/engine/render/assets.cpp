/*
 * Implements the texture, mesh and material data types and the registry that finds them by name.
 * Textures and meshes carry a version: the mesh caches for bounds and drawability compare it,
 * together with element counts, before they trust an earlier result. Materials send two well-known
 * property names to plain fields and keep the rest in maps. The registry holds one table per kind,
 * and its adds and lookups each go through one shared template, so all kinds follow the same
 * replace and report rules.
 */
#include "engine/render/assets.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/core.hpp"
#include "engine/core/log.hpp"

namespace plat {

namespace {
// These two names are handled by the color and main_texture fields and never enter the property
// maps, so a value set either way has a single copy.
constexpr std::string_view kMainColor = "_Color";
constexpr std::string_view kMainTex = "_MainTex";

// Clamping comes first because a value outside 0..255 would wrap in the cast. Rounds to nearest:
// 0.5 gives 127.5, stored as 128.
uint8_t to_byte(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); }
}  // namespace

// --- textures --------------------------------------------------------------------------------

std::shared_ptr<Texture> Texture::solid(std::string name, const Color& c, int width, int height) {
  auto t = std::make_shared<Texture>();
  t->name = std::move(name);
  t->width = std::max(width, 1);
  t->height = std::max(height, 1);
  // Widened to size_t before multiplying, so large dimensions do not overflow int.
  t->pixels.resize(static_cast<std::size_t>(t->width) * t->height * 4);
  for (std::size_t i = 0; i < t->pixels.size(); i += 4) {
    t->pixels[i] = to_byte(c.r);
    t->pixels[i + 1] = to_byte(c.g);
    t->pixels[i + 2] = to_byte(c.b);
    t->pixels[i + 3] = to_byte(c.a);
  }
  return t;
}

std::shared_ptr<Texture> Texture::generated(std::string name, std::string generator, int width, int height,
                                            std::vector<Color> colors, uint32_t seed) {
  // pixels stays empty here, which is what marks the texture as one to be drawn from its
  // generator.
  auto t = std::make_shared<Texture>();
  t->name = std::move(name);
  t->generator = std::move(generator);
  t->width = std::max(width, 1);
  t->height = std::max(height, 1);
  t->generator_colors = std::move(colors);
  t->seed = seed;
  return t;
}

Color Texture::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
  // Also covers a generated texture, whose pixel array is empty, and an array shorter than width x
  // height. For width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
  if (i + 3 >= pixels.size()) return Color::clear();
  return {pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, pixels[i + 3] / 255.0f};
}

void Texture::set_pixel(int x, int y, const Color& c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const std::size_t need = static_cast<std::size_t>(width) * height * 4;
  // Allocates on the first write, and starts over from transparent black whenever the array does
  // not match the dimensions, dropping what it held. Writing to a generated texture therefore
  // turns it into a pixel texture. The version is not touched; the caller bumps it once its writes
  // are done.
  if (pixels.size() != need) pixels.assign(need, 0);
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
  pixels[i] = to_byte(c.r);
  pixels[i + 1] = to_byte(c.g);
  pixels[i + 2] = to_byte(c.b);
  pixels[i + 3] = to_byte(c.a);
}

// --- meshes ----------------------------------------------------------------------------------

const Mesh::Bounds& Mesh::bounds() const {
  // Version 0 stands for "nothing cached yet", so a mesh whose version is 0 is measured on every
  // call. Moving vertices without changing their number needs a version bump, or the old box is
  // returned.
  if (bounds_version_ == version && bounds_count_ == positions.size() && bounds_version_ != 0) return bounds_;
  bounds_version_ = version;
  bounds_count_ = positions.size();
  bounds_ = {};
  if (!positions.empty()) {
    // Starts from a real vertex rather than the origin, which would otherwise be pulled into the
    // box.
    bounds_.min = bounds_.max = positions.front();
    for (const Vec3& p : positions) {
      bounds_.min = vmin(bounds_.min, p);
      bounds_.max = vmax(bounds_.max, p);
    }
  }
  return bounds_;
}

void Mesh::recalculate_normals() {
  normals.assign(positions.size(), Vec3{});
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    // A triangle with a bad index is skipped, so this can run on a mesh that problem() would
    // reject.
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    // Left-handed, clockwise front faces: (b - a) x (c - a) points out of the front.
    const Vec3 n = cross(positions[b] - positions[a], positions[c] - positions[a]);
    // The cross product is left unnormalized: its length is twice the triangle's area, so larger
    // triangles weigh more in the sum.
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  // Vertices used by no triangle, or whose normals cancel out, have no direction to normalize and
  // get up instead.
  for (Vec3& n : normals) n = n.length_sq() > 0 ? n.normalized() : Vec3::up();
  // Makes the caches and the backends see the change.
  ++version;
}

Submesh Mesh::submesh(std::size_t i) const {
  const auto count = static_cast<uint32_t>(indices.size());
  // Without explicit ranges the mesh counts as one submesh covering every index, matching
  // submesh_count().
  if (submeshes.empty()) return i == 0 ? Submesh{0, count} : Submesh{};
  if (i >= submeshes.size()) return {};
  Submesh s = submeshes[i];
  // The start is cut first so that the unsigned subtraction below cannot wrap. With 12 indices, a
  // range of 6 from 9 becomes 3 from 9, and one starting at 20 becomes empty at 12.
  s.first_index = std::min(s.first_index, count);
  s.index_count = std::min(s.index_count, count - s.first_index);
  return s;
}

std::string Mesh::problem() const {
  // Returns the first fault found. The optional vertex arrays may be empty, but if present they
  // must match the positions one to one.
  if (indices.size() % 3 != 0) return "index count " + std::to_string(indices.size()) + " is not a multiple of 3";
  for (uint32_t i : indices)
    if (i >= positions.size())
      return "index " + std::to_string(i) + " past " + std::to_string(positions.size()) + " vertices";
  if (!normals.empty() && normals.size() != positions.size()) return "normal count differs from vertex count";
  if (!uvs.empty() && uvs.size() != positions.size()) return "uv count differs from vertex count";
  if (!colors.empty() && colors.size() != positions.size()) return "colour count differs from vertex count";
  return {};
}

bool Mesh::drawable() const {
  // Scanning every index is too much to repeat for each draw, so the verdict is kept. Only
  // position and index counts are compared here; a change to normals, uvs or colours is noticed
  // through the version alone.
  if (checked_version_ != version || checked_counts_[0] != positions.size() || checked_counts_[1] != indices.size()) {
    checked_version_ = version;
    checked_counts_[0] = positions.size();
    checked_counts_[1] = indices.size();
    checked_ok_ = problem().empty();
  }
  return checked_ok_;
}

// --- materials -------------------------------------------------------------------------------

Blend Material::blend() const {
  if (shader == "additive") return Blend::additive;
  if (shader == "transparent") return Blend::alpha;
  // "lit", "unlit" and unknown shader names all end up opaque.
  return Blend::opaque;
}

void Material::set_color(std::string_view property, const Color& c) {
  if (property == kMainColor) {
    color = c;
    return;
  }
  // The maps compare string_view keys directly, so a std::string is built only when a property is
  // first set.
  auto it = colors_.find(property);
  if (it == colors_.end())
    colors_.emplace(std::string(property), c);
  else
    it->second = c;
}

Color Material::get_color(std::string_view property) const {
  if (property == kMainColor) return color;
  auto it = colors_.find(property);
  return it == colors_.end() ? Color::clear() : it->second;
}

bool Material::has_color(std::string_view property) const {
  return property == kMainColor || colors_.find(property) != colors_.end();
}

void Material::set_float(std::string_view property, float v) {
  auto it = floats_.find(property);
  if (it == floats_.end())
    floats_.emplace(std::string(property), v);
  else
    it->second = v;
}

float Material::get_float(std::string_view property, float fallback) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? fallback : it->second;
}

void Material::set_texture(std::string_view property, std::shared_ptr<Texture> t) {
  if (property == kMainTex) {
    main_texture = std::move(t);
    return;
  }
  auto it = textures_.find(property);
  if (it == textures_.end())
    textures_.emplace(std::string(property), std::move(t));
  else
    it->second = std::move(t);
}

std::shared_ptr<Texture> Material::get_texture(std::string_view property) const {
  if (property == kMainTex) return main_texture;
  auto it = textures_.find(property);
  return it == textures_.end() ? nullptr : it->second;
}

std::shared_ptr<Material> Material::clone(std::string new_name) const {
  // Copies the fields and property maps, while textures stay shared by pointer. The copy is not
  // registered, and it keeps the old name if none is given.
  auto m = std::make_shared<Material>(*this);
  if (!new_name.empty()) m->name = std::move(new_name);
  return m;
}

// --- registry --------------------------------------------------------------------------------

Assets& Assets::get() {
  if (Engine* e = Engine::current()) return of(*e);
  // Never destroyed: what is built with no engine alive (tools, plain unit tests) stays valid.
  static Assets* process = new Assets();
  return *process;
}

Assets& Assets::of(Engine& e) { return e.own<Assets>(); }

namespace {
template <class T, class Table>
std::shared_ptr<T> put(Table& t, std::shared_ptr<T> a) {
  // Null passes through without an entry. The key is the name at this moment; renaming the asset
  // later does not move it in the table.
  if (!a) return a;
  t[a->name] = a;
  return a;
}
}  // namespace

std::shared_ptr<Material> Assets::add(std::shared_ptr<Material> m) { return put(materials_, std::move(m)); }
std::shared_ptr<Texture> Assets::add(std::shared_ptr<Texture> t) { return put(textures_, std::move(t)); }
std::shared_ptr<Mesh> Assets::add(std::shared_ptr<Mesh> m) { return put(meshes_, std::move(m)); }

std::shared_ptr<Material> Assets::make_material(std::string name, std::string shader, Color color) {
  return add(std::make_shared<Material>(std::move(name), std::move(shader), color));
}

template <class T>
std::shared_ptr<T> Assets::lookup(const Table<T>& t, std::string_view name, const char* kind, bool report) const {
  auto it = t.find(name);
  if (it != t.end()) return it->second;
  if (report) {
    // The kind is part of the key, so a missing texture and a missing mesh of the same name are
    // each logged once.
    std::string key = std::string(kind) + ":" + std::string(name);
    if (reported_.insert(key).second) log_warn(std::string("missing ") + kind + " asset \"" + std::string(name) + "\"");
  }
  return nullptr;
}

std::shared_ptr<Material> Assets::material(std::string_view n) const { return lookup(materials_, n, "material", true); }
std::shared_ptr<Texture> Assets::texture(std::string_view n) const { return lookup(textures_, n, "texture", true); }
std::shared_ptr<Mesh> Assets::mesh(std::string_view n) const { return lookup(meshes_, n, "mesh", true); }
std::shared_ptr<Material> Assets::find_material(std::string_view n) const { return lookup(materials_, n, "material", false); }
std::shared_ptr<Texture> Assets::find_texture(std::string_view n) const { return lookup(textures_, n, "texture", false); }
std::shared_ptr<Mesh> Assets::find_mesh(std::string_view n) const { return lookup(meshes_, n, "mesh", false); }

// Drops only the registry's own references, so assets held elsewhere live on. Forgetting the
// reported names lets a missing asset be logged again.
void Assets::clear() {
  materials_.clear();
  textures_.clear();
  meshes_.clear();
  reported_.clear();
}

}  // namespace plat
