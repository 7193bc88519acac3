/*
 * Keeps geometry in four separate float lists and mirrors each in its own GL buffer. Changing a
 * list sets its mark; the upload refills the marked buffers and notes how many floats each now
 * holds. Drawing uploads first if anything is marked, then feeds the vertices plus those other
 * parts that cover every vertex, and puts back the client and texture state it changed. Upload,
 * drawing and deletion act on the GL context that is current at that moment.
 */
#include "ZqGL/ZqGLVBuffer.h"

ZqGLVBufferObjectClass::ZqGLVBufferObjectClass(GLenum primitive, GLenum usage)
    : p_Primitive(primitive), p_Usage(usage) {}

ZqGLVBufferObjectClass::~ZqGLVBufferObjectClass() { FreeGLBuffers(); }

void ZqGLVBufferObjectClass::AddDataVertices(GLfloat x, GLfloat y, GLfloat z) {
  p_Data[pVertices].insert(p_Data[pVertices].end(), {x, y, z});
  p_Marks[pVertices] = true;
}

void ZqGLVBufferObjectClass::AddDataNormals(GLfloat x, GLfloat y, GLfloat z) {
  p_Data[pNormals].insert(p_Data[pNormals].end(), {x, y, z});
  p_Marks[pNormals] = true;
}

void ZqGLVBufferObjectClass::AddDataColors(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  p_Data[pColors].insert(p_Data[pColors].end(), {r, g, b, a});
  p_Marks[pColors] = true;
}

void ZqGLVBufferObjectClass::AddDataTextureCoords(GLfloat s, GLfloat t) {
  p_Data[pTextureCoords].insert(p_Data[pTextureCoords].end(), {s, t});
  p_Marks[pTextureCoords] = true;
}

void ZqGLVBufferObjectClass::SetTexture(GLenum target, GLuint textureName, void* textureObject) {
  p_TextureTarget = target;
  p_TextureName = textureName;
  p_TextureObject = textureObject;
}

void ZqGLVBufferObjectClass::ClearData(bool vertices, bool normals, bool colors, bool textureCoords) {
  const bool which[4] = {vertices, normals, colors, textureCoords};
  for (int i = 0; i < 4; ++i)
    if (which[i]) {
      p_Data[i].clear();
      p_Marks[i] = true;
    }
}

void ZqGLVBufferObjectClass::SetRefreshNeeded(bool vertices, bool normals, bool colors, bool textureCoords) {
  const bool which[4] = {vertices, normals, colors, textureCoords};
  // Marks are only added here, so passing false does not cancel an upload that is still due.
  for (int i = 0; i < 4; ++i) p_Marks[i] = p_Marks[i] || which[i];
}

bool ZqGLVBufferObjectClass::GetRefresh() const { return p_Marks[0] || p_Marks[1] || p_Marks[2] || p_Marks[3]; }

void ZqGLVBufferObjectClass::SetOneForAllDataColors(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  std::vector<GLfloat>& colors = p_Data[pColors];
  colors.clear();
  // The colour count follows the vertices present now. Three vertices give 12 floats; after a
  // fourth is added 16 are needed, and the colours are left out of drawing until they are filled
  // up.
  colors.reserve(static_cast<size_t>(GetVertexCount()) * 4);
  for (int i = 0; i < GetVertexCount(); ++i) colors.insert(colors.end(), {r, g, b, a});
  p_Marks[pColors] = true;
}

Owned<ZqGLVBufferObjectClass> ZqGLVBufferObjectClass::Copy() const {
  auto copy = Create<ZqGLVBufferObjectClass>(p_Primitive, p_Usage);
  copy->p_Data = p_Data;
  // The GL buffer names and upload counts are not copied. They belong to the source, and sharing
  // them would make both destructors delete the same buffers.
  copy->p_Marks = {true, true, true, true};
  copy->p_RunLength = p_RunLength;
  copy->p_TextureTarget = p_TextureTarget;
  copy->p_TextureName = p_TextureName;
  copy->p_TextureObject = p_TextureObject;
  return copy;
}

bool ZqGLVBufferObjectClass::PartUsable(Part part) const {
  size_t vertices = static_cast<size_t>(GetVertexCount());
  // Surplus values are accepted, missing ones are not: three vertices need 12 colour floats, so 8
  // make the part unusable.
  return vertices > 0 && p_Data[part].size() >= vertices * static_cast<size_t>(kWidth[part]);
}

void ZqGLVBufferObjectClass::UpdateOpenglBuffer() {
  for (int i = 0; i < 4; ++i) {
    if (!p_Marks[i]) continue;
    const std::vector<GLfloat>& data = p_Data[i];
    if (data.empty()) {
      // The GL buffer name is kept for a later refill; the zero count is what keeps Draw from
      // feeding the old contents.
      p_Uploaded[i] = 0;
    } else {
      if (!p_Buffers[i]) glGenBuffers(1, &p_Buffers[i]);
      glBindBuffer(GL_ARRAY_BUFFER, p_Buffers[i]);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(GLfloat)), data.data(), p_Usage);
      p_Uploaded[i] = data.size();
    }
    p_Marks[i] = false;
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ZqGLVBufferObjectClass::Draw() {
  if (GetRefresh()) UpdateOpenglBuffer();
  const GLsizei count = GetVertexCount();
  if (count == 0 || !p_Buffers[pVertices]) return;
  // A GL buffer shorter than the vertices it would feed is left out rather
  // than read past its end.
  auto usable = [&](Part part) {
    return PartUsable(part) && p_Buffers[part] &&
           p_Uploaded[part] >= static_cast<size_t>(count) * static_cast<size_t>(kWidth[part]);
  };
  const bool normals = usable(pNormals);
  const bool colors = usable(pColors);
  const bool textured = p_TextureName != 0 && usable(pTextureCoords);

  // The matching pop at the end restores the caller's array pointers and enabled arrays.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  if (textured) {
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
    glEnable(p_TextureTarget);
    glBindTexture(p_TextureTarget, p_TextureName);
  }
  auto feed = [&](Part part, GLenum clientArray) {
    // A gl...Pointer call takes the buffer bound at that moment, so this has to run just before
    // the pointer call of the same part. The null pointer there means offset 0 in that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, p_Buffers[part]);
    glEnableClientState(clientArray);
  };
  feed(pVertices, GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  if (normals) {
    feed(pNormals, GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, nullptr);
  }
  if (colors) {
    feed(pColors, GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, nullptr);
  }
  if (textured) {
    feed(pTextureCoords, GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  }
  // The pointers already refer to their buffers, so unbinding does not disturb the draws below.
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  // With 10 vertices and a run length of 4, runs start at 0 and 4, and vertices 8 and 9 are not
  // drawn. A run length of 10 or more gives one call over everything.
  if (p_RunLength <= 0 || p_RunLength >= count) {
    glDrawArrays(p_Primitive, 0, count);
  } else {
    // A trailing partial run is no whole primitive sequence; it is left out.
    for (GLsizei first = 0; first + p_RunLength <= count; first += p_RunLength)
      glDrawArrays(p_Primitive, first, p_RunLength);
  }

  if (textured) glPopAttrib();
  glPopClientAttrib();
}

void ZqGLVBufferObjectClass::ExportGeometricalData(ZqGeometricalDataExportObject& out) const {
  out.Primitive = p_Primitive;
  out.RunLength = p_RunLength;
  out.Vertices = p_Data[pVertices];
  // The receiver gets optional parts that cover every vertex or are empty, by the same length test
  // that Draw applies to them.
  out.Normals = PartUsable(pNormals) ? p_Data[pNormals] : std::vector<GLfloat>();
  out.Colors = PartUsable(pColors) ? p_Data[pColors] : std::vector<GLfloat>();
  out.TextureCoords = PartUsable(pTextureCoords) ? p_Data[pTextureCoords] : std::vector<GLfloat>();
  out.TextureTarget = p_TextureTarget;
  out.TextureName = p_TextureName;
  out.TextureObject = p_TextureObject;
}

void ZqGLVBufferObjectClass::FreeGLBuffers() {
  for (int i = 0; i < 4; ++i) {
    // Deleting needs a current context. The name is zeroed in either case, so the next upload
    // generates a new buffer.
    if (p_Buffers[i] && ZqGLHasContext()) glDeleteBuffers(1, &p_Buffers[i]);
    p_Buffers[i] = 0;
    p_Uploaded[i] = 0;
    // Parts that hold data are marked so that the next Draw uploads them again; an empty part
    // keeps the mark it had.
    p_Marks[i] = p_Marks[i] || !p_Data[i].empty();
  }
}

void DisableVBO() {
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}
