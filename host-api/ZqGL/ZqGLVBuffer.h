// Vertex-buffer objects: geometry appended vertex by vertex on the CPU side,
// uploaded part by part when marked, and drawn in one primitive, whole or
// in runs of a fixed number of vertices.
#pragma once

#include <array>
#include <vector>

#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginCore/ZqBase.h"

// One buffer's geometry as handed to the host's model export.
struct ZQ_API ZqGeometricalDataExportObject {
  GLenum Primitive = GL_TRIANGLES;
  int RunLength = 0;                   // 0: one sequence of all vertices
  std::vector<GLfloat> Vertices;       // 3 per vertex
  std::vector<GLfloat> Normals;        // 3 per vertex, or empty
  std::vector<GLfloat> Colors;         // 4 per vertex, or empty
  std::vector<GLfloat> TextureCoords;  // 2 per vertex, or empty
  GLenum TextureTarget = 0;
  GLuint TextureName = 0;
  void* TextureObject = nullptr;
};

// The export result of one object: a record per buffer and twelve
// placement numbers in three groups of four.
struct ZQ_API ZqGeometricalDataExportObjectArray {
  std::vector<ZqGeometricalDataExportObject> Objects;
  std::array<double, 12> Placement{};
};

class ZQ_API ZqGLVBufferObjectClass : public TObject {
 public:
  // The parts of a buffer, in the order of the mark and clear arguments.
  enum Part { pVertices = 0, pNormals = 1, pColors = 2, pTextureCoords = 3 };

  explicit ZqGLVBufferObjectClass(GLenum primitive = GL_TRIANGLES, GLenum usage = GL_STATIC_DRAW);
  ~ZqGLVBufferObjectClass() override;

  GLenum GetPrimitive() const { return p_Primitive; }
  void SetPrimitive(GLenum primitive) { p_Primitive = primitive; }
  GLenum GetUsage() const { return p_Usage; }

  // Each appends one value to its part and marks the part.
  void AddDataVertices(GLfloat x, GLfloat y, GLfloat z);
  void AddDataNormals(GLfloat x, GLfloat y, GLfloat z);
  void AddDataColors(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
  void AddDataTextureCoords(GLfloat s, GLfloat t);

  // The texture bound while drawing; name 0 draws untextured.
  void SetTexture(GLenum target, GLuint textureName, void* textureObject);
  GLuint GetTextureName() const { return p_TextureName; }
  void* GetTextureObject() const { return p_TextureObject; }

  // Empties the named parts (and marks them).
  void ClearData(bool vertices, bool normals, bool colors, bool textureCoords);
  void SetRefreshNeeded(bool vertices, bool normals, bool colors, bool textureCoords);
  // True when any part is marked.
  bool GetRefresh() const;

  // Every vertex gets that colour.
  void SetOneForAllDataColors(GLfloat r, GLfloat g, GLfloat b, GLfloat a);

  // 0 draws all vertices as one sequence.
  void SetRunLength(int vertices) { p_RunLength = vertices < 0 ? 0 : vertices; }
  int GetRunLength() const { return p_RunLength; }

  int GetVertexCount() const { return static_cast<int>(p_Data[pVertices].size() / 3); }
  const std::vector<GLfloat>& GetData(Part part) const { return p_Data[part]; }

  // An independent buffer with the same contents, settings and run length,
  // all parts marked for its own upload.
  Owned<ZqGLVBufferObjectClass> Copy() const;

  // Uploads the marked parts into GL buffers (the context must be current)
  // and clears the marks.
  void UpdateOpenglBuffer();
  // Draws with the current context, uploading first when anything is
  // marked. A part holding fewer values than there are vertices is left out.
  void Draw();

  void ExportGeometricalData(ZqGeometricalDataExportObject& out) const;

  // Deletes the GL buffers; the data stay and are uploaded again when used.
  void FreeGLBuffers();

 private:
  static constexpr int kWidth[4] = {3, 3, 4, 2};
  bool PartUsable(Part part) const;

  GLenum p_Primitive;
  GLenum p_Usage;
  std::array<std::vector<GLfloat>, 4> p_Data;
  std::array<bool, 4> p_Marks{};
  std::array<GLuint, 4> p_Buffers{};
  std::array<size_t, 4> p_Uploaded{};  // values in each GL buffer
  int p_RunLength = 0;
  GLenum p_TextureTarget = GL_TEXTURE_2D;
  GLuint p_TextureName = 0;
  void* p_TextureObject = nullptr;
};

// Leaves vertex-buffer drawing: no buffer bound to the array and element
// targets and no client arrays enabled, so immediate-mode drawing that
// follows takes nothing from a buffer. Needs a current context.
ZQ_API void DisableVBO();
