// Four outputs: 0 the object's colour (fogged as the host's fog mode says),
// 1 its rendering property 0 (a hue in degrees) over 360 as grey, 2 its
// eye-space normal scaled into 0..1, 3 magenta.
#version 120
uniform float renderingProperties[9];
uniform int fogMode;
varying vec4 vColour;
varying vec3 vNormal;
varying float vEyeDistance;
void main() {
  vec3 colour = vColour.rgb;
  if (fogMode != 0) {
    float f = 1.0;
    if (fogMode == 9729) f = (gl_Fog.end - vEyeDistance) * gl_Fog.scale;
    else if (fogMode == 2048) f = exp(-gl_Fog.density * vEyeDistance);
    else f = exp(-pow(gl_Fog.density * vEyeDistance, 2.0));
    colour = mix(gl_Fog.color.rgb, colour, clamp(f, 0.0, 1.0));
  }
  float grey = renderingProperties[0] / 360.0;
  gl_FragData[0] = vec4(colour, 1.0);
  gl_FragData[1] = vec4(grey, grey, grey, 1.0);
  gl_FragData[2] = vec4(normalize(vNormal) * 0.5 + 0.5, 1.0);
  gl_FragData[3] = vec4(1.0, 0.0, 1.0, 1.0);
}
