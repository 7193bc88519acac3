/*
 * Turns GLSL text into linked program objects and keeps track of the current one. A program takes
 * its stage texts from code or, when none are set, from files in the manager's folder. Changing
 * sources or attribute bindings drops the GL object, and the next UseShader builds a new one.
 * Programs become current and step down through their manager, so p_Active matches GL only while
 * other code does not call glUseProgram itself.
 */
#include "ZqGL/ZqGLShaders.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

const char* StageName(GLenum stage) {
  switch (stage) {
    case GL_VERTEX_SHADER: return "vertex";
    case GL_FRAGMENT_SHADER: return "fragment";
    case GL_GEOMETRY_SHADER: return "geometry";
    default: return "unknown";
  }
}

const char* StageExtension(GLenum stage) {
  switch (stage) {
    case GL_VERTEX_SHADER: return ".vert";
    case GL_FRAGMENT_SHADER: return ".frag";
    default: return ".geom";
  }
}

constexpr GLenum kStages[] = {GL_VERTEX_SHADER, GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER};

// An empty folder adds no separator, which leaves the path relative to the working directory.
// Folder "a\b" and file "x.vert" give "a/b/x.vert".
std::string JoinPath(const std::string& folder, const std::string& file) {
  std::string path = folder;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (!path.empty() && path.back() != '/') path += '/';
  return path + file;
}

// On failure text is left untouched. An empty file still counts as read, so its stage is present
// with empty text.
bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

// The stage files of a program that exist in folder.
std::vector<std::pair<GLenum, std::string>> ReadStageFiles(const std::string& folder, const std::string& name) {
  std::vector<std::pair<GLenum, std::string>> found;
  for (GLenum stage : kStages) {
    std::string text;
    if (ReadFile(JoinPath(folder, name + StageExtension(stage)), text)) found.emplace_back(stage, std::move(text));
  }
  return found;
}

// The two GL query functions are parameters so that shaders and programs share this code. GL's
// length includes the terminating null, which the last step cuts off; the buffer has at least one
// character even when GL reports 0.
template <class GetLength, class GetLog>
std::string InfoLog(GLuint object, GetLength getLength, GetLog getLog) {
  GLint length = 0;
  getLength(object, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
  getLog(object, length, nullptr, log.data());
  log.resize(std::min(log.find('\0'), log.size()));
  return log;
}

}  // namespace

// ---------------------------------------------------------------- program

ShaderProgramClass::ShaderProgramClass(ShaderManagerClass* manager, std::string name)
    : p_Manager(manager), p_Name(std::move(name)) {}

ShaderProgramClass::~ShaderProgramClass() { DeleteGLObjects(); }

// Keeps at most one text per stage: a second call for the same stage replaces the first. The
// linked program no longer matches, so it is dropped.
void ShaderProgramClass::SetSource(GLenum stage, std::string text) {
  auto it = std::find_if(p_Sources.begin(), p_Sources.end(), [&](const Source& s) { return s.stage == stage; });
  if (it != p_Sources.end())
    it->text = std::move(text);
  else
    p_Sources.push_back({stage, std::move(text)});
  DeleteGLObjects();
}

void ShaderProgramClass::SetSources(std::string vertex, std::string fragment) {
  // Clearing first also removes a geometry stage set earlier, which would otherwise be linked in.
  p_Sources.clear();
  SetSource(GL_VERTEX_SHADER, std::move(vertex));
  SetSource(GL_FRAGMENT_SHADER, std::move(fragment));
}

void ShaderProgramClass::ClearSources() {
  p_Sources.clear();
  DeleteGLObjects();
}

// The files are read before anything is cleared, so a miss keeps both the old sources and the
// linked program. Texts loaded here count as the program's own, so later compiles do not go back
// to the files until ClearSources.
bool ShaderProgramClass::LoadSourcesFrom(const std::string& folder) {
  auto found = ReadStageFiles(folder, p_Name);
  if (found.empty()) return false;
  p_Sources.clear();
  for (auto& [stage, text] : found) p_Sources.push_back({stage, std::move(text)});
  DeleteGLObjects();
  return true;
}

void ShaderProgramClass::BindAttributeLocation(GLuint index, const std::string& attribute) {
  // Bindings accumulate and are applied in this order at each link; for a repeated attribute name
  // the last index wins.
  p_AttributeBindings.emplace_back(index, attribute);
  DeleteGLObjects();
}

// Own sources win outright: a program with only a vertex text set does not get its fragment stage
// from the folder. Folder files are read again at each call, so edits show up at the next compile.
// origin receives the place searched, for the error message.
std::vector<ShaderProgramClass::Source> ShaderProgramClass::CurrentSources(std::string& origin) {
  if (!p_Sources.empty()) {
    origin = "its own sources";
    return p_Sources;
  }
  std::string folder = p_Manager ? p_Manager->GetShaderProjectFilesPath() : std::string();
  origin = "folder \"" + folder + "\"";
  std::vector<Source> found;
  for (auto& [stage, text] : ReadStageFiles(folder, p_Name)) found.push_back({stage, std::move(text)});
  return found;
}

void ShaderProgramClass::Compile() {
  // The old program goes before anything is checked, so a failed compile leaves the program
  // uncompiled rather than running its previous version.
  DeleteGLObjects();
  p_LastError.clear();
  // Throws and so never returns; GL objects created so far must be released before it is called.
  auto fail = [&](const std::string& text) {
    p_LastError = "Shader program \"" + p_Name + "\": " + text;
    throw EZqShaderError(p_LastError);
  };
  if (!ZqGLHasContext()) fail("no OpenGL context is current");

  std::string origin;
  std::vector<Source> sources = CurrentSources(origin);
  if (sources.empty())
    fail("no sources (looked for " + p_Name + ".vert and " + p_Name + ".frag in " + origin + ")");

  std::vector<GLuint> shaders;
  auto cleanUp = [&] {
    for (GLuint s : shaders) glDeleteShader(s);
  };
  for (const Source& source : sources) {
    GLuint shader = glCreateShader(source.stage);
    if (shader == 0) {
      cleanUp();
      fail(std::string("cannot create a ") + StageName(source.stage) + " shader");
    }
    shaders.push_back(shader);
    const char* text = source.text.c_str();
    // Passing the length means GL does not rely on a terminating null.
    GLint length = static_cast<GLint>(source.text.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
      // The log has to be read before cleanUp deletes the shader that holds it.
      std::string log = InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
      cleanUp();
      fail(std::string(StageName(source.stage)) + " shader failed to compile:\n" + log);
    }
  }

  GLuint program = glCreateProgram();
  for (GLuint s : shaders) glAttachShader(program, s);
  // Attribute locations take effect only at link time, so they must be set before glLinkProgram.
  for (const auto& [index, attribute] : p_AttributeBindings) glBindAttribLocation(program, index, attribute.c_str());
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  // A linked program keeps its executable without the shader objects. Detaching lets
  // glDeleteShader free them at once, since an attached shader is only marked for deletion.
  for (GLuint s : shaders) glDetachShader(program, s);
  cleanUp();
  if (linked != GL_TRUE) {
    std::string log = InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
    glDeleteProgram(program);
    fail("failed to link:\n" + log);
  }
  // Stored only after a successful link, which is what lets IsCompiled test for a nonzero value.
  p_Program = program;
}

// A compile failure becomes false, with the text kept in p_LastError, and whatever was current
// before this call is not replaced. As p_Program stays 0, each further call tries to compile
// again.
bool ShaderProgramClass::UseShader() {
  if (!p_Program) {
    try {
      Compile();
    } catch (const EZqShaderError&) {
      return false;
    }
  }
  if (p_Manager)
    p_Manager->Activate(this);
  else
    glUseProgram(p_Program);
  return true;
}

// Misses are cached as -1 too, so an unknown name costs one GL query per link. The cache must be
// emptied whenever p_Program changes, because locations belong to one link.
GLint ShaderProgramClass::Location(const std::string& name) {
  if (!p_Program) return -1;
  auto it = p_Locations.find(name);
  if (it != p_Locations.end()) return it->second;
  GLint location = glGetUniformLocation(p_Program, name.c_str());
  p_Locations.emplace(name, location);
  return location;
}

GLint ShaderProgramClass::GetUniformLocation(const std::string& name) { return Location(name); }

GLint ShaderProgramClass::GetAttributeLocation(const std::string& name) {
  return p_Program ? glGetAttribLocation(p_Program, name.c_str()) : -1;
}

// Uniforms go to this program by name, current or not.
#define ZQ_UNIFORM(call)           \
  GLint location = Location(name); \
  if (location < 0) return false;  \
  call;                            \
  return true

// As in all the setters below, a location of -1 returns false before GL is called. True means only
// that the call was made; a type mismatch shows up as a GL error instead.
bool ShaderProgramClass::SetUniformVariable1i(const std::string& name, GLint v) {
  ZQ_UNIFORM(glProgramUniform1i(p_Program, location, v));
}
bool ShaderProgramClass::SetUniformVariable2i(const std::string& name, GLint v0, GLint v1) {
  ZQ_UNIFORM(glProgramUniform2i(p_Program, location, v0, v1));
}
bool ShaderProgramClass::SetUniformVariable1f(const std::string& name, GLfloat v) {
  ZQ_UNIFORM(glProgramUniform1f(p_Program, location, v));
}
bool ShaderProgramClass::SetUniformVariable2f(const std::string& name, GLfloat v0, GLfloat v1) {
  ZQ_UNIFORM(glProgramUniform2f(p_Program, location, v0, v1));
}
bool ShaderProgramClass::SetUniformVariable3f(const std::string& name, GLfloat v0, GLfloat v1, GLfloat v2) {
  ZQ_UNIFORM(glProgramUniform3f(p_Program, location, v0, v1, v2));
}
bool ShaderProgramClass::SetUniformVariable4f(const std::string& name, GLfloat v0, GLfloat v1, GLfloat v2,
                                              GLfloat v3) {
  ZQ_UNIFORM(glProgramUniform4f(p_Program, location, v0, v1, v2, v3));
}
bool ShaderProgramClass::SetUniformVariable1iv(const std::string& name, GLsizei count, const GLint* v) {
  ZQ_UNIFORM(glProgramUniform1iv(p_Program, location, count, v));
}
bool ShaderProgramClass::SetUniformVariable1fv(const std::string& name, GLsizei count, const GLfloat* v) {
  ZQ_UNIFORM(glProgramUniform1fv(p_Program, location, count, v));
}
// count is the number of array elements, not floats: a count of 3 reads 6 floats from v.
bool ShaderProgramClass::SetUniformVariable2fv(const std::string& name, GLsizei count, const GLfloat* v) {
  ZQ_UNIFORM(glProgramUniform2fv(p_Program, location, count, v));
}
bool ShaderProgramClass::SetUniformVariable3fv(const std::string& name, GLsizei count, const GLfloat* v) {
  ZQ_UNIFORM(glProgramUniform3fv(p_Program, location, count, v));
}
bool ShaderProgramClass::SetUniformVariable4fv(const std::string& name, GLsizei count, const GLfloat* v) {
  ZQ_UNIFORM(glProgramUniform4fv(p_Program, location, count, v));
}
bool ShaderProgramClass::SetUniformMatrixVariable3fv(const std::string& name, GLsizei count, bool transpose,
                                                     const GLfloat* v) {
  ZQ_UNIFORM(glProgramUniformMatrix3fv(p_Program, location, count, transpose ? GL_TRUE : GL_FALSE, v));
}
// Each matrix takes 16 floats, so v must hold 16 * count; they are read column by column unless
// transpose is set.
bool ShaderProgramClass::SetUniformMatrixVariable4fv(const std::string& name, GLsizei count, bool transpose,
                                                     const GLfloat* v) {
  ZQ_UNIFORM(glProgramUniformMatrix4fv(p_Program, location, count, transpose ? GL_TRUE : GL_FALSE, v));
}
#undef ZQ_UNIFORM

void ShaderProgramClass::DeleteGLObjects() {
  if (p_Program && ZqGLHasContext()) {
    // GL keeps a program alive while it is in use, so it steps down first; this also stops
    // p_Active from naming a program without a GL object.
    if (p_Manager && p_Manager->p_Active == this) p_Manager->UseNoShader();
    glDeleteProgram(p_Program);
  }
  p_Program = 0;
  p_Locations.clear();
}

// Makes no GL calls: in a new context the old number could belong to another object, which a
// delete would hit.
void ShaderProgramClass::ForgetGLObjects() {
  p_Program = 0;
  p_Locations.clear();
}

// ---------------------------------------------------------------- manager

ShaderManagerClass::ShaderManagerClass() = default;

// With a context current, the programs delete their own GL objects as the map is destroyed.
ShaderManagerClass::~ShaderManagerClass() {
  // Programs may outlive every context at process end; their GL objects go
  // with the context then.
  if (!ZqGLHasContext()) ForgetGLObjects();
}

ShaderProgramClass* ShaderManagerClass::GetShaderProgram(const std::string& name) {
  auto it = p_Programs.find(name);
  return it == p_Programs.end() ? nullptr : it->second.get();
}

ShaderProgramClass* ShaderManagerClass::CreateShaderProgram(const std::string& name) {
  if (ShaderProgramClass* existing = GetShaderProgram(name)) return existing;
  auto program = Create<ShaderProgramClass>(this, name);
  // Taken before the move, which hands ownership to the map.
  ShaderProgramClass* result = program.get();
  p_Programs.emplace(name, std::move(program));
  return result;
}

// Clears the pointers held in p_Active and the stack before the program is destroyed. Saved
// entries become null instead of being removed, so pushes and pops still pair up and such a pop
// selects no shader.
void ShaderManagerClass::FreeShaderProgram(const std::string& name) {
  auto it = p_Programs.find(name);
  if (it == p_Programs.end()) return;
  ShaderProgramClass* program = it->second.get();
  if (p_Active == program) UseNoShader();
  for (ShaderProgramClass*& saved : p_Stack)
    if (saved == program) saved = nullptr;
  p_Programs.erase(it);
}

std::vector<std::string> ShaderManagerClass::GetProgramNames() const {
  std::vector<std::string> names;
  for (const auto& entry : p_Programs) names.push_back(entry.first);
  return names;
}

// One failure does not stop the rest: each message is added on a new line and the loop goes on.
bool ShaderManagerClass::CompileAllPrograms() {
  p_CompileErrors.clear();
  // Remembered here because Compile drops the old GL object and thereby resets p_Active to null.
  ShaderProgramClass* active = p_Active;
  for (auto& [name, program] : p_Programs) {
    try {
      program->Compile();
    } catch (const EZqShaderError& e) {
      if (!p_CompileErrors.empty()) p_CompileErrors += "\n";
      p_CompileErrors += e.what();
    }
  }
  // Recompiling replaced the program objects; keep the same program current.
  if (active && active->IsCompiled())
    Activate(active);
  else if (active)
    UseNoShader();
  return p_CompileErrors.empty();
}

// With no program active this saves null, which the matching pop turns back into no shader.
void ShaderManagerClass::PushActiveShader() { p_Stack.push_back(p_Active); }

void ShaderManagerClass::PopActiveShader() {
  if (p_Stack.empty()) throw EZqError("PopActiveShader without a matching PushActiveShader");
  ShaderProgramClass* saved = p_Stack.back();
  p_Stack.pop_back();
  // A saved program that has lost its GL object since the push is not recompiled here; no shader
  // is selected instead.
  if (saved && saved->IsCompiled())
    Activate(saved);
  else
    UseNoShader();
}

void ShaderManagerClass::UseNoShader() {
  // Cleared even without a context, so the bookkeeping is right when there is no GL to call.
  p_Active = nullptr;
  if (ZqGLHasContext()) glUseProgram(0);
}

// Does not compile: a program without a GL object would select 0 while still being recorded as
// active, so callers check first.
void ShaderManagerClass::Activate(ShaderProgramClass* program) {
  p_Active = program;
  glUseProgram(program ? program->GetProgramObject() : 0);
}

// The stack keeps its entries; popping one that has not been compiled again selects no shader.
void ShaderManagerClass::ForgetGLObjects() {
  for (auto& entry : p_Programs) entry.second->ForgetGLObjects();
  p_Active = nullptr;
}

namespace {
// Destroyed at process end, possibly with no context current, which is why the destructor tests
// for one.
ShaderManagerClass theShaderManager;
}
ShaderManagerClass* TheShaderManager = &theShaderManager;
