// Shader sources, GLSL ES 3.00: the same text runs on Mesa's GLES 3 and on WebGL2.
//
// A shader is a list of pieces that glShaderSource joins, the version line first: the inputs
// every instanced mesh shader reads and the full-screen triangle are written once and shared.
#pragma once

namespace plat::gl_shaders {

// The pieces of one shader's text, in order.
struct Source {
  const char* parts[4] = {};
  // Written by hand beside each list: too small drops the last piece of the text, too large hands
  // glShaderSource a null pointer.
  int count = 0;
};

// GLSL ES accepts the version directive only at the very start of the text, and the newline ends
// it before the next piece begins.
inline constexpr const char* kVersion = "#version 300 es\n";

// What the instanced mesh shaders (the lit meshes and the depth-only ones) read: the vertex's
// position and its instance's model matrix, in four columns.
inline constexpr const char* kInstanceInputs = R"(layout(location = 0) in vec3 a_pos;
layout(location = 4) in vec4 i_m0;
layout(location = 5) in vec4 i_m1;
layout(location = 6) in vec4 i_m2;
layout(location = 7) in vec4 i_m3;
uniform mat4 u_view_proj;
mat4 model_matrix() { return mat4(i_m0, i_m1, i_m2, i_m3); }
)";

// One triangle that covers the target (the sky, the glow's blur): its corner for the vertex,
// (0, 0), (2, 0), (0, 2), so the target's square is the corner's [0, 1] range.
inline constexpr const char* kFullScreenTriangle = R"(vec2 full_screen_corner() {
  return vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
}
)";

// Meshes: instanced model matrices, sun + sky ambient + fog, projected lights (neon and
// head-light pools), a sky reflection on glossy surfaces (car paint).
inline constexpr const char* kMeshVertexMain = R"(layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform vec4 u_uv_st;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
void main() {
  mat4 m = model_matrix();
  vec4 w = m * vec4(a_pos, 1.0);
  v_world = w.xyz;
  // The inverse transpose of a rotation-and-scale matrix: rotate, then divide by scale squared.
  vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
  v_normal = mat3(m) * (a_normal / max(s2, vec3(1e-8)));
  v_uv = a_uv * u_uv_st.xy + u_uv_st.zw;
  v_color = a_color;
  gl_Position = u_view_proj * w;
}
)";
// Locations 0 to 3 are per vertex and 4 to 7 per instance, so the vertex arrays must match these
// numbers. For the normal, a scale of (2, 1, 1) turns (1, 1, 0) into (0.5, 1, 0), which is still
// square to the stretched surface; its length isn't 1, so the fragment shader normalizes it. The
// 1e-8 floor avoids a division by zero when an axis is scaled to nothing.
inline constexpr Source kMeshVertex{{kVersion, kInstanceInputs, kMeshVertexMain}, 3};

// The lit fragment, and the same with the sun's shadow lookups compiled in.
inline constexpr const char* kShadowsOn = "#define SHADOWS 1\n";
// Lit surfaces add ambient, sun, projected pools and gloss; unlit ones keep their base colour, and
// both then take emission and fog. Ambient falls from full on faces pointing up to 55% on those
// pointing down. A projected light is skipped where w <= 0, behind its origin, since the divide
// would mirror it there. Its pool is full up to radius 0.35 and gone at 1, so 0.675 gives half.
// u_light_dir points the way the light travels, hence the minus sign. The arrays and the loop
// share the limit of 8, so u_light_count must not exceed it.
inline constexpr const char* kMeshFragmentMain = R"(precision highp float;
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
uniform vec4 u_color;
uniform vec3 u_emission;
uniform sampler2D u_tex;
uniform int u_lit;
uniform float u_gloss;
uniform vec3 u_eye;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform vec3 u_ambient;
uniform vec3 u_sky_upper;
uniform vec3 u_sky_lower;
uniform vec3 u_fog_color;
uniform float u_fog_density;
uniform int u_light_count;
uniform mat4 u_light_mat[8];
uniform vec4 u_light_color[8];
uniform vec4 u_light_dir[8];
out vec4 o_color;
// How much of the sun reaches this point: 1 in the open, 0 in full shadow. Four filtered taps
// of the sun's depth map soften the edge; outside the map everything is in the open. Compiled
// in only for the shadowed variant (SHADOWS defined).
#ifndef SHADOWS
float sunlight(vec3 n) { return 1.0; }
#else
uniform mat4 u_shadow_mat;
uniform highp sampler2DShadow u_shadow;
float sunlight(vec3 n) {
  vec4 s = u_shadow_mat * vec4(v_world + n * 0.04, 1.0);
  vec3 q = s.xyz / s.w * 0.5 + 0.5;
  if (q.x <= 0.0 || q.x >= 1.0 || q.y <= 0.0 || q.y >= 1.0 || q.z >= 1.0) return 1.0;
  vec2 t = 1.0 / vec2(textureSize(u_shadow, 0));
  float z = q.z - 0.0008;
  float lit = texture(u_shadow, vec3(q.xy + vec2(-0.6, -0.6) * t, z)) + texture(u_shadow, vec3(q.xy + vec2(0.6, -0.6) * t, z)) +
              texture(u_shadow, vec3(q.xy + vec2(-0.6, 0.6) * t, z)) + texture(u_shadow, vec3(q.xy + vec2(0.6, 0.6) * t, z));
  vec2 edge = min(q.xy, 1.0 - q.xy);
  float fade = smoothstep(0.0, 0.06, min(edge.x, edge.y));
  return mix(1.0, lit * 0.25, fade);
}
#endif
void main() {
  vec4 base = u_color * v_color * texture(u_tex, v_uv);
  vec3 c = base.rgb;
  float dist = length(u_eye - v_world);
  if (u_lit == 1) {
    vec3 n = normalize(gl_FrontFacing ? v_normal : -v_normal);
    vec3 v = (u_eye - v_world) / max(dist, 1e-4);
    float sun = sunlight(n);
    float ndl = max(dot(n, u_sun_dir), 0.0) * sun;
    vec3 amb = mix(u_ambient * 0.55, u_ambient, n.y * 0.5 + 0.5);
    vec3 lit = base.rgb * (amb + u_sun_color * ndl);
    // Projected pools of light on whatever faces them.
    for (int i = 0; i < 8; ++i) {
      if (i >= u_light_count) break;
      vec4 p = u_light_mat[i] * vec4(v_world, 1.0);
      if (p.w <= 0.0) continue;
      vec3 q = p.xyz / p.w;
      if (abs(q.x) > 1.0 || abs(q.y) > 1.0 || q.z < -1.0 || q.z > 1.0) continue;
      float r = length(q.xy);
      float pool = 1.0 - smoothstep(0.35, 1.0, r);
      float facing = max(dot(n, -u_light_dir[i].xyz), 0.0);
      float reach = 1.0 - smoothstep(0.6, 1.0, q.z * 0.5 + 0.5);
      vec3 light = u_light_color[i].rgb * pool * reach * facing;
      lit += base.rgb * light * 1.6 + light * 0.18;
    }
    if (u_gloss > 0.0) {
      vec3 h = normalize(u_sun_dir + v);
      float specular = pow(max(dot(n, h), 0.0), mix(8.0, 160.0, u_gloss)) * u_gloss * 1.5 * sun;
      lit += u_sun_color * specular;
      // Glossy paint mirrors the sky: bright above, the horizon colour below.
      vec3 r = reflect(-v, n);
      vec3 sky = mix(u_sky_lower, u_sky_upper, clamp(r.y * 1.5 + 0.2, 0.0, 1.0));
      float fres = 0.04 + 0.96 * pow(1.0 - max(dot(n, v), 0.0), 5.0);
      lit = mix(lit, sky, clamp(fres * u_gloss, 0.0, 1.0) * 0.8);
    }
    c = lit;
  }
  c += u_emission;
  float fog = exp(-u_fog_density * dist);
  c = mix(u_fog_color, c, clamp(fog, 0.0, 1.0));
  o_color = vec4(c, base.a);
}
)";
// Without SHADOWS, sunlight() is a constant 1 and no depth map is sampled, so this build needs no
// shadow texture or matrix.
inline constexpr Source kMeshFragment{{kVersion, kMeshFragmentMain}, 2};
// The define must follow the version line and precede the code that tests it. The lookup point is
// pushed 0.04 along the normal and its depth pulled back by 0.0008, which keeps a surface from
// shadowing itself through rounding. Shadows fade near the map's border so they don't end in a
// hard line: at 0.03 from the edge the fade is 0.5, so a fully shadowed point still gets half the
// sun. sampler2DShadow needs a depth texture with comparison switched on.
inline constexpr Source kMeshFragmentShadowed{{kVersion, kShadowsOn, kMeshFragmentMain}, 3};

// Depth only: the sun's depth map, and what hides the glow.
inline constexpr const char* kDepthVertexMain = R"(void main() {
  gl_Position = u_view_proj * (model_matrix() * vec4(a_pos, 1.0));
}
)";
// Reads just locations 0 and 4 to 7, so it can draw from the same vertex arrays as the lit meshes.
inline constexpr Source kDepthVertex{{kVersion, kInstanceInputs, kDepthVertexMain}, 3};

// Empty because the rasterizer writes depth by itself. No texture or alpha is read, so a
// see-through part of a mesh blocks like a solid one.
inline constexpr const char* kDepthFragmentMain = R"(precision mediump float;
void main() {}
)";
inline constexpr Source kDepthFragment{{kVersion, kDepthFragmentMain}, 2};

// The glow's blur and its addition over the view: one triangle over the target. With a step,
// a 9-tap Gaussian along it; without, the texture as it is, times the strength.
inline constexpr const char* kPostVertexMain = R"(out vec2 v_uv;
void main() {
  vec2 p = full_screen_corner();
  v_uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
// In clip space the corners are (-1, -1), (3, -1) and (-1, 3), made from gl_VertexID alone: draw
// three vertices, with no attributes needed.
inline constexpr Source kPostVertex{{kVersion, kFullScreenTriangle, kPostVertexMain}, 3};

// Five fetches stand for nine taps, which relies on linear filtering: with a step of one texel, an
// offset of 1.385 lands between texels 1 and 2 and blends them 0.615 to 0.385. The weights add up
// to 0.227 + 2 * 0.316 + 2 * 0.070 = 0.999, so a blur pass keeps the brightness. A blur in two
// dimensions takes two passes, one along each axis.
inline constexpr const char* kPostFragmentMain = R"(precision mediump float;
in vec2 v_uv;
uniform sampler2D u_tex;
uniform vec2 u_step;
uniform float u_strength;
out vec4 o_color;
void main() {
  vec3 c;
  if (u_step.x == 0.0 && u_step.y == 0.0) {
    c = texture(u_tex, v_uv).rgb;
  } else {
    c = texture(u_tex, v_uv).rgb * 0.227;
    c += (texture(u_tex, v_uv + u_step * 1.385).rgb + texture(u_tex, v_uv - u_step * 1.385).rgb) * 0.316;
    c += (texture(u_tex, v_uv + u_step * 3.231).rgb + texture(u_tex, v_uv - u_step * 3.231).rgb) * 0.070;
  }
  o_color = vec4(c * u_strength, 1.0);
}
)";
inline constexpr Source kPostFragment{{kVersion, kPostFragmentMain}, 2};

// The sky: one triangle over the viewport, coloured by the direction of each pixel's ray.
inline constexpr const char* kSkyVertexMain = R"(out vec2 v_ndc;
void main() {
  vec2 p = full_screen_corner() * 2.0 - 1.0;
  v_ndc = p;
  // On the far plane: drawn after the opaque meshes, it only fills what they left empty.
  gl_Position = vec4(p, 1.0, 1.0);
}
)";
// Depth comes out as exactly 1.0, the farthest value, so the depth test must accept equal depths
// for the sky to show where the buffer holds 1.0.
inline constexpr Source kSkyVertex{{kVersion, kFullScreenTriangle, kSkyVertexMain}, 3};

// Each pixel's far-plane point is taken back to world space, and its direction from the eye picks
// the colour. e is the sine of the elevation, so the middle colour is reached at about 7 degrees
// (0.12) and the upper one at about 37 (0.6). The three powers of s build a tight disc, a halo and
// a wide haze round the sun. u_sun_dir must have length 1, or the power of 900 blows up or kills
// the disc.
inline constexpr const char* kSkyFragmentMain = R"(precision highp float;
in vec2 v_ndc;
uniform mat4 u_inv_view_proj;
uniform vec3 u_eye;
uniform vec3 u_upper;
uniform vec3 u_middle;
uniform vec3 u_lower;
uniform vec3 u_fog;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform float u_sun_intensity;
out vec4 o_color;
void main() {
  vec4 far = u_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - u_eye);
  float e = dir.y;
  vec3 c;
  if (e > 0.0) {
    c = mix(u_lower, u_middle, smoothstep(0.0, 0.12, e));
    c = mix(c, u_upper, smoothstep(0.12, 0.6, e));
  } else {
    // Below the horizon the haze thickens toward the fog colour, so the ground's far edge melts in.
    c = mix(u_lower, u_fog, smoothstep(0.0, -0.08, e));
  }
  float s = max(dot(dir, u_sun_dir), 0.0);
  vec3 sun = u_sun_color * u_sun_intensity;
  c += sun * (pow(s, 900.0) * 2.0 + pow(s, 24.0) * 0.25 + pow(s, 4.0) * 0.06);
  o_color = vec4(c, 1.0);
}
)";
inline constexpr Source kSkyFragment{{kVersion, kSkyFragmentMain}, 2};

// Effects: particles, line strips, 3D text and flares, pre-expanded to world-space quads.
inline constexpr const char* kFxVertexMain = R"(layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_mode;
uniform mat4 u_view_proj;
uniform vec3 u_eye;
uniform float u_fog_density;
out vec2 v_uv;
out vec4 v_color;
out float v_mode;
out float v_fog;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_mode = a_mode;
  v_fog = exp(-u_fog_density * length(a_pos - u_eye));
  gl_Position = u_view_proj * vec4(a_pos, 1.0);
}
)";
// Corners are already in world space, so no model matrix is applied. Fog is worked out at the
// corners and interpolated, which makes it approximate across a very long quad.
inline constexpr Source kFxVertex{{kVersion, kFxVertexMain}, 2};

// The mode travels as a float, and adding 0.5 before the cast keeps an interpolated 0.9999 from
// becoming 0. Mode 1 draws a round puff without a texture: halfway out a is 0.5 and so is the
// falloff, while the quad's corners reach zero and are discarded. Mode 2 reads a distance field
// whose outline lies at 0.5, softened over about a pixel; the 1e-3 floor keeps the two smoothstep
// edges apart. Other modes keep the plain vertex colour.
inline constexpr const char* kFxFragmentMain = R"(precision highp float;
in vec2 v_uv;
in vec4 v_color;
in float v_mode;
in float v_fog;
uniform sampler2D u_tex;
uniform sampler2D u_font;
uniform vec3 u_fog_color;
uniform int u_additive;
uniform vec3 u_light;
out vec4 o_color;
void main() {
  vec4 c = v_color;
  int mode = int(v_mode + 0.5);
  if (mode == 0) {
    c *= texture(u_tex, v_uv);
  } else if (mode == 1) {
    float d = length(v_uv - 0.5) * 2.0;
    float a = clamp(1.0 - d, 0.0, 1.0);
    c.a *= a * a * (3.0 - 2.0 * a);
    // A blended soft puff (smoke, dust) is matter, lit as the scene is: grey at night, not a
    // glowing cloud. Additive puffs are light themselves.
    if (u_additive == 0) c.rgb *= u_light;
  } else if (mode == 2) {
    float dist = texture(u_font, v_uv).r;
    float w = max(fwidth(dist), 1e-3);
    c.a *= smoothstep(0.5 - w, 0.5 + w, dist);
  }
  if (c.a <= 0.003) discard;
  float f = clamp(v_fog, 0.0, 1.0);
  if (u_additive == 1) {
    // Additive light fades out in fog instead of turning fog-coloured.
    o_color = vec4(c.rgb * c.a * f, 1.0);
  } else {
    o_color = vec4(mix(u_fog_color, c.rgb, f), c.a);
  }
}
)";
// u_additive has to agree with the blend state: additive output is already multiplied by its
// alpha, while blended output leaves that to the blend function.
inline constexpr Source kFxFragment{{kVersion, kFxFragmentMain}, 2};

// The 2D overlay: rounded panels, distance-field text and icons, images with fill, in pixels.
inline constexpr const char* kUiVertexMain = R"(layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_local;
layout(location = 4) in vec4 a_shape;
layout(location = 5) in vec4 a_fill;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_local;
out vec4 v_shape;
out vec4 v_fill;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_local = a_local;
  v_shape = a_shape;
  v_fill = a_fill;
  gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";
// Pixels count from the bottom left with y upward: on a surface 1280 wide, x = 320 lands at -0.5.
inline constexpr Source kUiVertex{{kVersion, kUiVertexMain}, 2};

// d is the signed distance to the rounded outline in pixels, negative inside. For half sizes 50
// and 20 with radius 8, the centre gives -12 - 8 = -20, and the box's sharp corner gives 11.3 - 8
// = 3.3, which is outside and so cut away. The radius is capped at the smaller half size, so an
// oversized one makes a pill.
inline constexpr const char* kUiFragmentMain = R"(precision highp float;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
in vec4 v_shape;
in vec4 v_fill;
uniform sampler2D u_font;
uniform sampler2D u_tex;
out vec4 o_color;
const float PI = 3.14159265;
// v_shape: half width, half height, corner radius, mode (0 panel, 1 text, 2 texture, 3 ring, 4 icon).
// v_fill: method (0 none, 1 horizontal, 2 vertical, 3 radial), amount, origin, softness.
void main() {
  vec4 c = v_color;
  int mode = int(v_shape.w + 0.5);
  vec2 half_size = v_shape.xy;
  if (mode == 1) {
    float dist = texture(u_font, v_uv).r;
    float w = max(fwidth(dist), 1e-3) + v_fill.w;
    c.a *= smoothstep(0.5 - w, 0.5 + w, dist);
  } else if (mode == 4) {
    // An icon: a distance field in the texture's alpha, like the font's.
    float dist = texture(u_tex, v_uv).a;
    float w = max(fwidth(dist), 1e-3);
    c.a *= smoothstep(0.5 - w, 0.5 + w, dist);
  } else {
    if (mode == 2) c *= texture(u_tex, v_uv);
    // Rounded box distance, anti-aliased over one pixel.
    float r = min(v_shape.z, min(half_size.x, half_size.y));
    vec2 q = abs(v_local) - half_size + r;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float aa = max(fwidth(d), 0.5);
    c.a *= 1.0 - smoothstep(-aa, aa, d);
    if (mode == 3) {
      // A ring: the band between the rim and rim minus thickness (v_fill.w).
      float inner = d + v_fill.w;
      c.a *= smoothstep(-aa, aa, inner);
    }
  }
  int method = int(v_fill.x + 0.5);
  if (method != 0 && mode != 1 && mode != 4) {
    float amount = v_fill.y;
    vec2 t = (v_local / max(half_size, vec2(1e-4))) * 0.5 + 0.5;
    if (method == 1) {
      float x = v_fill.z > 0.5 ? 1.0 - t.x : t.x;
      if (x > amount) discard;
    } else if (method == 2) {
      float y = v_fill.z > 0.5 ? 1.0 - t.y : t.y;
      if (y > amount) discard;
    } else {
      // Radial: the angle clockwise from twelve o'clock, turned to start at the origin quarter.
      float a = atan(v_local.x, v_local.y);
      float f = a < 0.0 ? (a + 2.0 * PI) / (2.0 * PI) : a / (2.0 * PI);
      f = fract(f - v_fill.z * 0.25 + 1.0);
      if (v_fill.w > 0.5) f = fract(1.0 - f);
      if (f > amount) discard;
    }
  }
  if (c.a <= 0.002) discard;
  o_color = vec4(c.rgb * c.a, c.a);
}
)";
// Fill cuts panels, textures and rings but skips text and icons. In a radial fill atan takes x
// first, so twelve o'clock is 0 and three o'clock 0.25; origin 1 subtracts a quarter and makes
// three o'clock the start. The colour leaves multiplied by its alpha, so the blend must add it
// unscaled, or edges would darken.
inline constexpr Source kUiFragment{{kVersion, kUiFragmentMain}, 2};

}  // namespace plat::gl_shaders
