#pragma once

// Shader sources the renderer tests load: each paints something that shows it was used. The
// fixed-function renderer's read the fixed-function inputs; the shader renderer's declare
// every uniform and varying that renderer sets.
#include <string>

namespace testshaders {

// Fixed-function renderer: passes position, colour and texture coordinate through.
inline const std::wstring kFixedFunctionVertex =
    L"void main() {\n"
    L"    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    L"    gl_FrontColor = gl_Color;\n"
    L"    gl_Position = ftransform();\n"
    L"}\n";
// Fixed-function renderer: paints the texel of "base" in green only.
inline const std::wstring kFixedFunctionGreenTexelFragment =
    L"uniform sampler2D base;\n"
    L"void main() {\n"
    L"    gl_FragColor = vec4(0.0, texture2D(base, gl_TexCoord[0].xy).g, 0.0, 1.0);\n"
    L"}\n";
// Fixed-function renderer: paints (tint, 0, 0).
inline const std::wstring kFixedFunctionTintFragment =
    L"uniform float tint;\n"
    L"void main() {\n"
    L"    gl_FragColor = vec4(tint, 0.0, 0.0, 1.0);\n"
    L"}\n";

// Shader renderer: paints (tint, 0, 0); goes with that renderer's built-in vertex source.
inline const std::wstring kShaderRendererTintFragment =
    L"#version 120\n"
    L"uniform vec4 avlColour;\n"
    L"uniform sampler2D avlBaseTexture;\n"
    L"uniform float avlTextureExists;\n"
    L"uniform float avlUseVertexColour;\n"
    L"uniform float tint;\n"
    L"varying vec2 avlFragBaseTexCoords;\n"
    L"varying vec4 avlFragVertexColour;\n"
    L"void main() {\n"
    L"    vec4 unused = avlColour * avlTextureExists * avlUseVertexColour * avlFragVertexColour\n"
    L"        * texture2D(avlBaseTexture, avlFragBaseTexCoords);\n"
    L"    gl_FragColor = vec4(tint, 0.0, 0.0, 1.0) + unused * 0.0;\n"
    L"}\n";

}  // namespace testshaders
