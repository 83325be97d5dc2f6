// Shared assets: textures, meshes and materials, and the registry that names them (sound clips
// have their own, plat::Clips).
//
// Design note
// - Assets are shared: renderers and projectors hold materials by std::shared_ptr, so changing
//   a material's colour changes every renderer that uses it (the car paint, the neon pool). A
//   renderer that wants a private copy asks for one (MeshRenderer::instance_material).
// - The registry belongs to the engine, like the files of a shipped game to its run: content
//   builders add assets once (or on every scene build, replacing by name); components look them
//   up by name. Run-time changes to a shared material last for the engine's life, not just the
//   scene. A second engine (a test after another) starts with an empty registry.
// - Textures and meshes are plain data with a `version` the backends compare, so a change to the
//   pixels or vertices is uploaded again; nothing here touches GL.
// - A missing name is a content fault: the lookup logs it once per name and returns null, and
//   the holders of a null asset draw or sound nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.hpp"

namespace plat {

// ---------------------------------------------------------------------------------------------
// Textures

enum class TextureFilter { nearest, bilinear };
enum class TextureWrap { repeat, clamp };

struct Texture {
  std::string name;
  int width = 0, height = 0;     // px
  std::vector<uint8_t> pixels;   // RGBA8, row 0 at the bottom (v = 0); empty for a generated texture
  // Procedural textures are drawn by the renderer from a generator id ("checker", "noise", ...)
  // with these parameters, when `pixels` is empty.
  std::string generator;
  std::vector<Color> generator_colors;
  uint32_t seed = 0;
  TextureFilter filter = TextureFilter::bilinear;
  TextureWrap wrap = TextureWrap::repeat;
  bool mipmaps = true;
  uint64_t version = 1;  // bump after changing `pixels`

  // A width x height texture filled with one colour.
  static std::shared_ptr<Texture> solid(std::string name, const Color& c, int width = 1, int height = 1);
  static std::shared_ptr<Texture> generated(std::string name, std::string generator, int width, int height,
                                            std::vector<Color> colors = {}, uint32_t seed = 0);
  // Out-of-range coordinates read clear and write nothing.
  Color pixel(int x, int y) const;
  void set_pixel(int x, int y, const Color& c);
};

// ---------------------------------------------------------------------------------------------
// Meshes

struct Submesh {
  uint32_t first_index = 0;
  uint32_t index_count = 0;
};

struct Mesh {
  std::string name;
  std::vector<Vec3> positions;  // m, in the object's local space
  std::vector<Vec3> normals;    // unit; empty: the renderer flat-shades
  std::vector<Vec2> uvs;        // empty: all zero
  std::vector<Color> colors;    // per-vertex tint; empty: white
  // Triangles, three indices each; a front face winds clockwise seen from the front (the world
  // is left-handed), so recalculate_normals() points its normal at the viewer.
  std::vector<uint32_t> indices;
  // Index ranges drawn with the renderer's materials in order; empty: one range of all indices.
  std::vector<Submesh> submeshes;
  uint64_t version = 1;  // bump after changing the data

  struct Bounds {
    Vec3 min, max;  // local, m
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 extents() const { return (max - min) * 0.5f; }
  };
  // Box around the positions, recomputed when `version` or the vertex count changed.
  const Bounds& bounds() const;
  // Area-weighted vertex normals from the triangles.
  void recalculate_normals();
  std::size_t submesh_count() const { return submeshes.empty() ? 1 : submeshes.size(); }
  // Range `i`, cut to the index list; an index past the count gives an empty range.
  Submesh submesh(std::size_t i) const;
  std::size_t triangle_count() const { return indices.size() / 3; }
  // Empty when the mesh can be drawn; otherwise what is wrong with it.
  std::string problem() const;
  // problem() is empty; checked once per version and vertex and index count.
  bool drawable() const;

 private:
  mutable uint64_t checked_version_ = 0;
  mutable std::size_t checked_counts_[2] = {0, 0};
  mutable bool checked_ok_ = false;
  mutable Bounds bounds_;
  mutable uint64_t bounds_version_ = 0;
  mutable std::size_t bounds_count_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Materials

// How a material's shader blends with what is behind it.
enum class Blend { opaque, alpha, additive };

class Material {
 public:
  Material() = default;
  Material(std::string name, std::string shader = "lit", Color color = Color::white())
      : name(std::move(name)), shader(std::move(shader)), color(color) {}

  std::string name;
  // "unlit", "lit", "transparent", "additive"; other names are kept as given and drawn lit.
  std::string shader = "lit";
  Color color = Color::white();         // the main colour, also the property "_Color"
  std::shared_ptr<Texture> main_texture;  // null: the colour alone
  Vec2 main_texture_offset{0, 0};       // uv units, added to every uv
  Vec2 main_texture_scale{1, 1};
  int render_queue = 0;                 // among materials of one blend: lower first

  Blend blend() const;

  // Named colour properties. "_Color" is the main colour; others are kept by name. Reading an
  // unknown name gives clear (0, 0, 0, 0).
  void set_color(std::string_view property, const Color& c);
  Color get_color(std::string_view property) const;
  bool has_color(std::string_view property) const;
  void set_float(std::string_view property, float v);
  float get_float(std::string_view property, float fallback = 0) const;
  // "_MainTex" is the main texture; other names are kept for shaders that want them.
  void set_texture(std::string_view property, std::shared_ptr<Texture> t);
  std::shared_ptr<Texture> get_texture(std::string_view property) const;
  const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }

  // A copy with its own identity (a renderer's private material).
  std::shared_ptr<Material> clone(std::string new_name = {}) const;

 private:
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
};

// ---------------------------------------------------------------------------------------------
// The registry

class Engine;

// Each engine has its own registry, made with it and gone with it: what one engine (one test)
// adds or replaces is never seen by the next.
class Assets {
 public:
  // The current engine's registry (`Engine::current()`), or the process's own when none is alive.
  static Assets& get();
  static Assets& of(Engine& e);

  // Adding replaces an asset of the same kind and name (holders of the old one keep it).
  std::shared_ptr<Material> add(std::shared_ptr<Material> m);
  std::shared_ptr<Texture> add(std::shared_ptr<Texture> t);
  std::shared_ptr<Mesh> add(std::shared_ptr<Mesh> m);
  std::shared_ptr<Material> make_material(std::string name, std::string shader = "lit",
                                          Color color = Color::white());

  // Lookups: null when missing, logged once per missing name.
  std::shared_ptr<Material> material(std::string_view name) const;
  std::shared_ptr<Texture> texture(std::string_view name) const;
  std::shared_ptr<Mesh> mesh(std::string_view name) const;
  // Lookups for optional assets: null when missing, nothing logged.
  std::shared_ptr<Material> find_material(std::string_view name) const;
  std::shared_ptr<Texture> find_texture(std::string_view name) const;
  std::shared_ptr<Mesh> find_mesh(std::string_view name) const;

  std::size_t size() const { return materials_.size() + textures_.size() + meshes_.size(); }
  void clear();

 private:
  template <class T>
  using Table = std::map<std::string, std::shared_ptr<T>, std::less<>>;
  template <class T>
  std::shared_ptr<T> lookup(const Table<T>& t, std::string_view name, const char* kind, bool report) const;

  Table<Material> materials_;
  Table<Texture> textures_;
  Table<Mesh> meshes_;
  mutable std::set<std::string, std::less<>> reported_;
};

}  // namespace plat
