// The shader-program manager: named GLSL programs, compiled from sources
// set in code or read from the manager's shader folder, a current program
// with a save/restore stack, and uniforms and attributes by name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginCore/ZqBase.h"

class ShaderManagerClass;

// A program that does not compile or link; the text holds the GL info log.
class ZQ_API EZqShaderError : public EZqError {
 public:
  using EZqError::EZqError;
};

class ZQ_API ShaderProgramClass : public TObject {
 public:
  ShaderProgramClass(ShaderManagerClass* manager, std::string name);
  ~ShaderProgramClass() override;

  const std::string& GetName() const { return p_Name; }

  // Sources set in code take the place of the files in the shader folder.
  // stage: GL_VERTEX_SHADER, GL_FRAGMENT_SHADER or GL_GEOMETRY_SHADER.
  void SetSource(GLenum stage, std::string text);
  void SetSources(std::string vertex, std::string fragment);
  void ClearSources();  // back to reading the shader folder
  bool HasSources() const { return !p_Sources.empty(); }
  // Reads <folder>/<name>.vert, .frag and .geom, those that exist; false
  // (and no change) when none does.
  bool LoadSourcesFrom(const std::string& folder);

  // Attribute locations bound at the next link.
  void BindAttributeLocation(GLuint index, const std::string& attribute);

  // Compiles and links now, reading the shader folder when no sources were
  // set; raises EZqShaderError with the compiler's or linker's log.
  void Compile();
  bool IsCompiled() const { return p_Program != 0; }
  // The text of the last failure, "" after a success.
  const std::string& GetLastError() const { return p_LastError; }
  GLuint GetProgramObject() const { return p_Program; }

  // Makes the program current, compiling it first when needed; false (with
  // GetLastError) when it cannot be compiled.
  bool UseShader();

  // -1 when the linked program has no such active uniform or attribute.
  GLint GetUniformLocation(const std::string& name);
  GLint GetAttributeLocation(const std::string& name);

  // Uniforms of this program by name, whether or not it is current; false
  // when the program is not compiled or has no such uniform.
  bool SetUniformVariable1i(const std::string& name, GLint v);
  bool SetUniformVariable2i(const std::string& name, GLint v0, GLint v1);
  bool SetUniformVariable1f(const std::string& name, GLfloat v);
  bool SetUniformVariable2f(const std::string& name, GLfloat v0, GLfloat v1);
  bool SetUniformVariable3f(const std::string& name, GLfloat v0, GLfloat v1, GLfloat v2);
  bool SetUniformVariable4f(const std::string& name, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3);
  bool SetUniformVariable1iv(const std::string& name, GLsizei count, const GLint* v);
  bool SetUniformVariable1fv(const std::string& name, GLsizei count, const GLfloat* v);
  bool SetUniformVariable2fv(const std::string& name, GLsizei count, const GLfloat* v);
  bool SetUniformVariable3fv(const std::string& name, GLsizei count, const GLfloat* v);
  bool SetUniformVariable4fv(const std::string& name, GLsizei count, const GLfloat* v);
  bool SetUniformMatrixVariable3fv(const std::string& name, GLsizei count, bool transpose, const GLfloat* v);
  bool SetUniformMatrixVariable4fv(const std::string& name, GLsizei count, bool transpose, const GLfloat* v);

  // Raised by a plug-in while it feeds the program uniforms of its own;
  // the host leaves the program's uniforms alone meanwhile.
  void SetExternalUniforms(bool on) { p_ExternalUniforms = on; }
  bool GetExternalUniforms() const { return p_ExternalUniforms; }

  // Forgets the GL objects without deleting them (their context is gone);
  // the next use compiles again.
  void ForgetGLObjects();

 private:
  struct Source {
    GLenum stage;
    std::string text;
  };
  void DeleteGLObjects();
  std::vector<Source> CurrentSources(std::string& origin);
  GLint Location(const std::string& name);

  ShaderManagerClass* p_Manager;
  std::string p_Name;
  std::vector<Source> p_Sources;
  std::vector<std::pair<GLuint, std::string>> p_AttributeBindings;
  GLuint p_Program = 0;
  std::map<std::string, GLint> p_Locations;
  std::string p_LastError;
  bool p_ExternalUniforms = false;
};

class ZQ_API ShaderManagerClass : public TObject {
 public:
  ShaderManagerClass();
  ~ShaderManagerClass() override;

  // nullptr when no program has that name.
  ShaderProgramClass* GetShaderProgram(const std::string& name);
  // A new, empty program of that name; the one that exists when the name
  // is taken. The manager owns its programs.
  ShaderProgramClass* CreateShaderProgram(const std::string& name);
  void FreeShaderProgram(const std::string& name);
  std::vector<std::string> GetProgramNames() const;

  // Compiles every program again, reading the folder anew for those without
  // sources of their own. False when any failed; GetCompileErrors tells which.
  bool CompileAllPrograms();
  const std::string& GetCompileErrors() const { return p_CompileErrors; }

  // The current program, saved and restored around a piece of drawing.
  void PushActiveShader();
  void PopActiveShader();  // raises EZqError without a matching push
  int GetShaderStackDepth() const { return static_cast<int>(p_Stack.size()); }
  ShaderProgramClass* GetActiveShaderProgram() const { return p_Active; }
  void UseNoShader();  // the fixed-function pipeline

  // The folder program sources are read from; '\' and '/' both separate.
  void SetShaderProjectFilesPath(const std::string& path) { p_FilesPath = path; }
  const std::string& GetShaderProjectFilesPath() const { return p_FilesPath; }

  // Every program forgets its GL objects (their share group is gone).
  void ForgetGLObjects();

 private:
  friend class ShaderProgramClass;
  void Activate(ShaderProgramClass* program);

  std::map<std::string, Owned<ShaderProgramClass>> p_Programs;
  std::vector<ShaderProgramClass*> p_Stack;
  ShaderProgramClass* p_Active = nullptr;
  std::string p_FilesPath;
  std::string p_CompileErrors;
};

// The host's shader manager, one per process.
extern ZQ_API ShaderManagerClass* TheShaderManager;
