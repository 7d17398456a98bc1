// run_process for Windows: CreateProcess with the child's standard handles on pipes, the
// null device or a file, only those handles inherited, and a job object for the memory limit.
#include "run_process.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// The C runtime writes a text stream's line ends as CR LF; the tests read
// them as the LF the program wrote.
std::string as_written(const std::string& text)
{
    std::string lf;
    lf.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lf += text[i];
    }
    return lf;
}

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::wstring widen(const std::string& text)
{
    if (text.empty())
        return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0)
        throw std::runtime_error("not UTF-8: " + text);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// The program name is read up to the closing quote, with no escapes: a Windows path holds
// no quote, so quoting it is enough.
std::wstring quote_program(const std::wstring& program)
{
    return L'"' + program + L'"';
}

// Quoted so that the C runtime's parser gives the argument back as it is: backslashes
// count only before a quote, where each is doubled and the quote escaped.
std::wstring quote_argument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            quoted.append(2 * backslashes + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring command_line(const std::vector<std::string>& argv)
{
    std::wstring line = quote_program(widen(argv[0]));
    for (size_t i = 1; i < argv.size(); ++i)
        line += L' ' + quote_argument(widen(argv[i]));
    return line;
}

// The name of an environment entry: up to the first '=' after the first character, since
// the entries for the current directories of drives start with one ("=C:=C:\...").
std::wstring_view entry_name(const std::wstring& entry)
{
    size_t equals = entry.find(L'=', 1);
    return std::wstring_view(entry).substr(0, equals);
}

int compare_names(std::wstring_view a, std::wstring_view b)
{
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE);
}

// The inherited environment with the given variables set, as a block for CreateProcess:
// entries sorted by name, case ignored as Windows does, each ended by a NUL, then a NUL.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& env)
{
    std::vector<std::wstring> entries;
    if (wchar_t* inherited = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = inherited; *entry; entry += wcslen(entry) + 1)
            entries.emplace_back(entry);
        FreeEnvironmentStringsW(inherited);
    }
    for (const auto& [name, value] : env) {
        std::wstring wide_name = widen(name);
        std::wstring entry = wide_name + L'=' + widen(value);
        auto same = std::find_if(entries.begin(), entries.end(), [&](const std::wstring& e) {
            return compare_names(entry_name(e), wide_name) == CSTR_EQUAL;
        });
        if (same != entries.end())
            *same = entry;
        else
            entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        return compare_names(entry_name(a), entry_name(b)) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const std::wstring& entry : entries)
        block += entry + L'\0';
    if (entries.empty())
        block += L'\0';
    block += L'\0';
    return block;
}

struct Pipe {
    Handle read, write;
};

// A pipe of which only the child's end, the reading one or the writing one, is inheritable.
Pipe make_pipe(bool child_reads)
{
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, nullptr, 0))
        throw std::runtime_error("CreatePipe failed");
    Pipe pipe{Handle(read), Handle(write)};
    if (!SetHandleInformation(child_reads ? read : write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
        throw std::runtime_error("SetHandleInformation failed");
    return pipe;
}

Handle open_inheritable(const std::wstring& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              &inheritable, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    return Handle(file);
}

void read_all(HANDLE from, std::string& into)
{
    char buffer[65536];
    DWORD n = 0;
    // Ends at end of file: a broken pipe once every writing end is closed. A read of no
    // bytes (someone wrote none) is not the end.
    while (ReadFile(from, buffer, sizeof buffer, &n, nullptr))
        into.append(buffer, n);
}

void write_all(HANDLE to, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1u << 20));
        DWORD n = 0;
        if (!WriteFile(to, text.data() + done, chunk, &n, nullptr))
            return;  // the program ended, or closed its input, without reading it all
        done += n;
    }
}

struct AttributeList {
    std::unique_ptr<char[]> storage;
    LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;

    explicit AttributeList(DWORD count)
    {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, count, 0, &size);
        storage = std::make_unique<char[]>(size);
        auto* candidate = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.get());
        if (!InitializeProcThreadAttributeList(candidate, count, 0, &size))
            throw std::runtime_error("InitializeProcThreadAttributeList failed");
        list = candidate;
    }
    ~AttributeList() { DeleteProcThreadAttributeList(list); }
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
};

// A job whose processes may not commit more than limit bytes each, and which are ended
// when it is closed.
Handle memory_limited_job(SIZE_T limit)
{
    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job)
        throw std::runtime_error("CreateJobObject failed");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    info.ProcessMemoryLimit = limit;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &info, sizeof info))
        throw std::runtime_error("SetInformationJobObject failed");
    return job;
}

// Commits memory in a suspended copy of this program, put in a job with a small limit: a
// small block must be granted and one past the limit refused. Any other outcome counts as
// not enforced, so a test relying on the limit is skipped rather than wrong.
bool probe_memory_limit()
{
    const SIZE_T limit = SIZE_T{64} << 20;
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return false;
    Handle job = memory_limited_job(limit);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    std::wstring line = quote_program(self);
    if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &child))
        return false;
    Handle process(child.hProcess), thread(child.hThread);
    bool enforced = false;
    if (AssignProcessToJobObject(job.get(), process.get())) {
        void* small =
            VirtualAllocEx(process.get(), nullptr, SIZE_T{1} << 20, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        void* large =
            VirtualAllocEx(process.get(), nullptr, 2 * limit, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        enforced = small != nullptr && large == nullptr;
    }
    TerminateProcess(process.get(), 0);
    WaitForSingleObject(process.get(), INFINITE);
    return enforced;
}

}  // namespace

bool process_memory_limit_enforced()
{
    static const bool enforced = [] {
        try {
            return probe_memory_limit();
        } catch (const std::exception&) {
            return false;
        }
    }();
    return enforced;
}

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    if (argv.empty())
        throw std::invalid_argument("run_process needs a program");
    std::wstring program = widen(argv[0]);
    std::wstring line = command_line(argv);

    Handle child_in, parent_in;
    if (!options.stdin_path.empty()) {
        child_in = open_inheritable(widen(options.stdin_path), GENERIC_READ, OPEN_EXISTING);
        if (!child_in)
            throw std::runtime_error("cannot open " + options.stdin_path);
    } else if (options.stdin_text.empty()) {
        child_in = open_inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
        if (!child_in)
            throw std::runtime_error("cannot open NUL");
    } else {
        Pipe pipe = make_pipe(true);
        child_in = std::move(pipe.read);
        parent_in = std::move(pipe.write);
    }
    Handle child_out, parent_out;
    if (options.stdout_path.empty()) {
        Pipe pipe = make_pipe(false);
        child_out = std::move(pipe.write);
        parent_out = std::move(pipe.read);
    } else {
        child_out = open_inheritable(widen(options.stdout_path), GENERIC_WRITE,
                                     options.append ? OPEN_ALWAYS : CREATE_ALWAYS);
        if (!child_out)
            throw std::runtime_error("cannot open " + options.stdout_path);
        if (options.append)
            SetFilePointerEx(child_out.get(), LARGE_INTEGER{}, nullptr, FILE_END);
    }
    Pipe err_pipe = make_pipe(false);
    Handle child_err = std::move(err_pipe.write), parent_err = std::move(err_pipe.read);

    // Only these three are inherited, whatever else this process holds as inheritable.
    HANDLE inherited[] = {child_in.get(), child_out.get(), child_err.get()};
    AttributeList attributes(1);
    if (!UpdateProcThreadAttribute(attributes.list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof inherited, nullptr, nullptr))
        throw std::runtime_error("UpdateProcThreadAttribute failed");
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = child_in.get();
    startup.StartupInfo.hStdOutput = child_out.get();
    startup.StartupInfo.hStdError = child_err.get();
    startup.lpAttributeList = attributes.list;

    Handle job;
    if (options.address_space_limit != 0)
        job = memory_limited_job(options.address_space_limit);
    std::wstring environment;
    if (!options.env.empty())
        environment = environment_block(options.env);
    DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | (job ? CREATE_SUSPENDED : 0);

    ProcessResult result;
    PROCESS_INFORMATION child{};
    std::wstring folder = widen(options.working_directory);
    // Under Wine a start now and then fails for a moment while the Wine server is busy; a
    // program that is missing or cannot run fails every time, and ends as a failed exec does.
    DWORD start_error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt != 0)
            Sleep(200);
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                           environment.empty() ? nullptr : environment.data(),
                           folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &child)) {
            start_error = ERROR_SUCCESS;
            break;
        }
        start_error = GetLastError();
        if (start_error == ERROR_FILE_NOT_FOUND || start_error == ERROR_PATH_NOT_FOUND
            || start_error == ERROR_BAD_EXE_FORMAT)
            break;
    }
    if (start_error != ERROR_SUCCESS) {
        result.exit_status = 127;  // as when exec fails
        result.err = "cannot start " + argv[0] + ": Windows error " + std::to_string(start_error) + "\n";
        return result;
    }
    Handle process(child.hProcess), thread(child.hThread);
    if (job) {
        if (!AssignProcessToJobObject(job.get(), process.get())) {
            TerminateProcess(process.get(), 127);
            WaitForSingleObject(process.get(), INFINITE);
            throw std::runtime_error("AssignProcessToJobObject failed");
        }
        ResumeThread(thread.get());
    }
    thread.reset();
    // The child holds its ends now; with ours closed, its exit ends the parent's reads.
    child_in.reset();
    child_out.reset();
    child_err.reset();

    {
        std::jthread out_reader;
        if (parent_out)
            out_reader = std::jthread(read_all, parent_out.get(), std::ref(result.out));
        std::jthread err_reader(read_all, parent_err.get(), std::ref(result.err));
        if (parent_in) {
            write_all(parent_in.get(), options.stdin_text);
            parent_in.reset();
        }
    }

    // Wine starts a Unix program (an ELF file) with no process handle: then the wait and the
    // exit code fail, and exit_status stays -1.
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.get(), &code))
        result.exit_status = static_cast<int>(code);
    result.out = as_written(result.out);
    result.err = as_written(result.err);
    return result;
}

bool host_programs_run()
{
    return false;  // Wine starts them without a handle to wait on or streams to read
}
