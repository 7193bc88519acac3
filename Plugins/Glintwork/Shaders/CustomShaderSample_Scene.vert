// The sample's scene program: each object's colour, eye-space normal and
// fog distance go to the fragments.
#version 120
varying vec4 vColour;
varying vec3 vNormal;
varying float vEyeDistance;
void main() {
  vec4 eye = gl_ModelViewMatrix * gl_Vertex;
  vColour = gl_Color;
  vNormal = gl_NormalMatrix * gl_Normal;
  vEyeDistance = length(eye.xyz);
  gl_Position = gl_ProjectionMatrix * eye;
}
