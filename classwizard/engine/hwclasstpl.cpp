// The sixteen class templates of Add Class, built from shared pieces in the notation of the template
// expander ($ substitutions, ? conditions); rows 16 to 35 of the class type table carry a one-line
// placeholder.
#include "hwauto.h"

namespace {

// All its lines stand under ?n, so the piece comes or goes as a whole. It opens each of the header
// lists.
const char hdrFileBanner[] =
    "?n// $h : header file\n?n//\n?n\n";
// Carries no ?n, so a class gets this separator even where the file banner is left out.
const char hdrClassBanner[] =
    "/////////////////////////////////////////////////////////////////////////////\n// $c $D\n\n";
// Opens the brace that hdrClassEnd closes; the pieces listed between the two become the class
// body.
const char hdrClassHead[] =
    "class $c : public $b\n{\n";
// Needs srcImplementDyncreate in the matching source list. A declaration without its IMPLEMENT
// macro leaves the runtime class members undefined at link time.
const char hdrDeclareDyncreate[] =
    "    DECLARE_DYNCREATE($c);\n\n";
// The constructor can be protected because the DYNCREATE macros create the object from a static
// member of the class itself. OnFinalRelease is declared under ?o, the same condition as its
// definition in srcBodyCmdTarget.
const char hdrBodyCmdTarget[] =
    "?c    DECLARE_OLECREATE($c);\nprotected:\n    $c();            ?s// protected constructor used by dynamic creation\n\n?s// Attributes\npublic:\n\n?s// Operations\npublic:\n\n?s// Implementation\npublic:\n    virtual ~$c();\n?o    virtual void OnFinalRelease();\n";
// The AFX_MSG block is what cProjectParser::ReadAfxMsgFile recognizes a class by; without it the
// class would not be entered and its other blocks would find no owner. The NOTE line is a comment,
// so a new class starts with no prototypes. The piece sets its own access level and does not rely
// on the body before it.
const char hdrMessageMap[] =
    "protected:\n?s    // Generated message map functions\n    //{{AFX_MSG($c)\n?s        // NOTE - the Hookwright will add and remove member functions here.\n    //}}AFX_MSG\n    DECLARE_MESSAGE_MAP();\n\n";
// Each line is under ?o, so a class without automation gets neither the markers nor the macro. The
// piece relies on the access level left by hdrMessageMap, which precedes it in the header lists.
const char hdrDispatchMap[] =
    "?o?s    // Generated OLE dispatch map functions\n?o    //{{AFX_DISPATCH($c)\n?o?s        // NOTE - the Hookwright will add and remove member functions here.\n?o    //}}AFX_DISPATCH\n?o    DECLARE_DISPATCH_MAP();\n?o\n";
// Closes the class opened by hdrClassHead and so has to be the last piece of a header list.
const char hdrClassEnd[] =
    "};\n\n/////////////////////////////////////////////////////////////////////////////\n\n";
// Includes "stdafx.h" ahead of the other headers, as precompiled headers require. THIS_FILE is
// undefined first because MFC defines it as a macro, which would otherwise be expanded inside the
// array declaration that follows.
const char srcFileBanner[] =
    "?n// $s : implementation file\n?n//\n?n\n?n#include \"stdafx.h\"\n?n$C\n?n#include \"$h\"\n?n\n?n#ifdef _DEBUG\n?n#undef THIS_FILE\n?nstatic char BASED_CODE THIS_FILE[] = __FILE__;\n?n#endif\n?n\n";
const char srcClassBanner[] =
    "/////////////////////////////////////////////////////////////////////////////\n// $c\n\n";
// Belongs with hdrDeclareDyncreate and needs a constructor that can be called without arguments,
// which the bodies combined with it declare.
const char srcImplementDyncreate[] =
    "IMPLEMENT_DYNCREATE($c, $b);\n\n";
// cProjectParser::ParseBeginMessageMap reads class and base class back from the first line. The
// marked block has to stay between BEGIN and END, since ReadAfxMsgMapFile stops looking for it at
// the end of the map.
const char srcMessageMap[] =
    "BEGIN_MESSAGE_MAP($c, $b)\n    //{{AFX_MSG_MAP($c)\n?s        // NOTE - the Hookwright will add and remove mapping macros here.\n    //}}AFX_MSG_MAP\nEND_MESSAGE_MAP();\n\n";
// Source side of hdrDispatchMap. Both are wholly under ?o, so the declaration and the map appear
// together or not at all.
const char srcDispatchMap[] =
    "?oBEGIN_DISPATCH_MAP($c, $b)\n?o    //{{AFX_DISPATCH_MAP($c)\n?o?s        // NOTE - the Hookwright will add and remove mapping macros here.\n?o    //}}AFX_DISPATCH_MAP\n?oEND_DISPATCH_MAP();\n?o\n";
// AfxOleLockApp in the constructor and AfxOleUnlockApp in the destructor both stand under ?c and
// must stay paired, or the application's lock count would no longer return to its old value.
// OnFinalRelease deletes the object, so an automation object has to be created with new. In
// IMPLEMENT_OLECREATE, $x stands for the external name and $g for the parts of the class id.
const char srcBodyCmdTarget[] =
    "?c\n?cIMPLEMENT_OLECREATE($c,\"$x\", $g);\n?c\n$c::$c()\n{\n?o    EnableAutomation();\n?c\n?c?s    // To keep the application running as long as an OLE automation \n?c?s    //    object is active, the constructor calls AfxOleLockApp.\n?c?s    \n?c    AfxOleLockApp();\n}\n\n$c::~$c()\n{\n?c?s    // To terminate the application when all objects created with\n?c?s    //    with OLE automation, the destructor calls AfxOleUnlockApp.\n?c?s    \n?c    AfxOleUnlockApp();\n}\n\n?ovoid $c::OnFinalRelease()\n?o{\n?o?s    // When the last reference for an automation object is released\n?o?s    //    OnFinalRelease is called.  This implementation deletes the \n?o?s    //    object.  Add additional cleanup required for your object before\n?o?s    //    deleting it from memory.\n?o?s\n?o    delete this;\n?o}\n";
// Ends each source list, so the heading stands at the end of the generated class code.
const char srcHandlersBanner[] =
    "/////////////////////////////////////////////////////////////////////////////\n// $c message handlers\n\n";
// Gives runtime type information without creation by class. The file dialog, print dialog and
// property sheet bodies have no constructor that works without arguments, which DYNCREATE would
// need.
const char hdrDeclareDynamic[] =
    "    DECLARE_DYNAMIC($c);\n\n";
// Default arguments appear only here; C++ does not allow the definition in srcBodyColorDialog to
// repeat them.
const char hdrBodyColorDialog[] =
    "public:\n    $c(COLORREF clrInit = 0, DWORD dwFlags = 0,\n       CWnd* pParentWnd = NULL);\n\n\n";
// Source side of hdrDeclareDynamic; a row has to list both or neither.
const char srcImplementDynamic[] =
    "IMPLEMENT_DYNAMIC($c, $b)\n\n";
// Passes its arguments on in the order declared in hdrBodyColorDialog. The base class is written
// out instead of $b, which ties the piece to this one class type.
const char srcBodyColorDialog[] =
    "$c::$c(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) :\n\tCColorDialog(clrInit, dwFlags, pParentWnd)\n{\n}\n\n";
// The enum has to follow the AFX_DATA marker directly: cProjectParser::ReadAfxDataFile takes the
// very next line for it and skips the block if "enum" is not there. Even a comment between the two
// would hide the dialog id and the members.
const char hdrBodyDialog[] =
    "public:\n    $c(CWnd* pParent = NULL);    ?s// standard constructor\n\n?s// Dialog Data\n    //{{AFX_DATA($c)\n    enum { IDD = $d };\n?s        // NOTE: the Hookwright will add data members here\n    //}}AFX_DATA\n\n?s// Implementation\nprotected:\n    virtual void DoDataExchange(CDataExchange* pDX);    ?s// DDX/DDV support\n\n";
// Holds the two blocks that ReadAfxDataInitFile and ReadAfxDataMapFile look for, initial values in
// the constructor and DDX and DDV calls in DoDataExchange. The cast of IDD selects the CDialog
// constructor that takes a resource number, not the one that takes a template name.
// CDialog::DoDataExchange runs before the class's own calls.
const char srcBodyDialog[] =
    "$c::$c(CWnd* pParent /*=NULL*/)\n    : CDialog((unsigned)$c::IDD, pParent)\n{\n?o    EnableAutomation();\n    \n    //{{AFX_DATA_INIT($c)\n?s        // NOTE: the Hookwright will add member initialization here\n    //}}AFX_DATA_INIT\n}\n\nvoid $c::DoDataExchange(CDataExchange* pDX)\n{\n    CDialog::DoDataExchange(pDX);\n    //{{AFX_DATA_MAP($c)\n?s        // NOTE: the Hookwright will add DDX and DDV calls here\n    //}}AFX_DATA_MAP\n}\n\n";
// DECLARE_SERIAL already includes what DECLARE_DYNCREATE gives, which is why the document row
// lists no separate declaration piece.
const char hdrBodyDocument[] =
    "    DECLARE_SERIAL($c)\nprotected:\n    $c();            // protected constructor used by dynamic creation\n\n?s// Attributes\npublic:\n\n?s// Operations\npublic:\n\n?s// Implementation\nprotected:\n    virtual ~$c();\n    virtual void Serialize(CArchive& ar);    ?s// overridden for document i/o\n    virtual BOOL OnNewDocument();\n\n";
// IMPLEMENT_SERIAL matches the macro in hdrBodyDocument; its last argument, 0, is the schema
// number that MFC stores with serialized objects. OnNewDocument gives up with FALSE if the base
// class fails, so code added after that test can rely on an initialized document. The two branches
// of Serialize have to handle the same fields in the same order.
const char srcBodyDocument[] =
    "/////////////////////////////////////////////////////////////////////////////\n// $c\n\nIMPLEMENT_SERIAL($c, CDocument, 0 /* schema number*/ )\n\n$c::$c()\n{\n?o    EnableAutomation();\n}\n\nBOOL $c::OnNewDocument()\n{\n    if (!CDocument::OnNewDocument())\n        return FALSE;\n    return TRUE;\n}\n\n$c::~$c()\n{\n}\n\n/////////////////////////////////////////////////////////////////////////////\n// $c serialization\n\nvoid $c::Serialize(CArchive& ar)\n{\n    if (ar.IsStoring())\n    {\n?s        // TODO: add storing code here\n    }\n    else\n    {\n?s        // TODO: add loading code here\n    }\n}\n\n";
// The first parameter has no default, so the caller has to choose between open and save.
const char hdrBodyFileDialog[] =
    "public:\n    $c(BOOL bOpenFileDialog,     ?s// TRUE for FileOpen, FALSE for FileSaveAs\n       LPCTSTR lpszDefExt = NULL,\n       LPCTSTR lpszFileName = NULL,\n       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,\n       LPCTSTR lpszFilter = NULL,\n       CWnd* pParentWnd = NULL);\n\n\n";
// Forwards all six arguments to CFileDialog in their declared order; the flags and the filter have
// their defaults in hdrBodyFileDialog.
const char srcBodyFileDialog[] =
    "$c::$c(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName,\n   DWORD dwFlags, LPCTSTR lpszFilter, CWnd* pParentWnd) :\n   CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd)\n{\n}\n\n";
const char hdrBodyFontDialog[] =
    "public:\n    $c(LPLOGFONT lplfInitial = NULL,\n\t\tDWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,\n\t\tCDC* pdcPrinter = NULL,\n\t\tCWnd* pParentWnd = NULL);\n#ifndef _AFX_NO_RICHEDIT_SUPPORT\n\t $c(const CHARFORMAT& charformat,\n\t\tDWORD dwFlags = CF_SCREENFONTS,\n       CDC* pdcPrinter = NULL,\n       CWnd* pParentWnd = NULL);\n#endif\n\n\n";
const char srcBodyFontDialog[] =
    "$c::$c(LPLOGFONT lplfInitial, DWORD dwFlags, CDC* pdcPrinter, CWnd* pParentWnd) :\n\tCFontDialog(lplfInitial, dwFlags, pdcPrinter, pParentWnd)\n{\n}\n\n";
// As in the dialog body, the enum line has to stay directly behind the AFX_DATA marker. No OnDraw
// is declared, because CFormView already implements it.
const char hdrBodyFormView[] =
    "protected:\n    $c();            ?s// protected constructor used by dynamic creation\n\n?s// Form Data\npublic:\n    //{{AFX_DATA($c)\n    enum { IDD = $d };\n?s        // NOTE: the Hookwright will add data members here\n    //}}AFX_DATA\n\n?s// Attributes\npublic:\n\n?s// Operations\npublic:\n\n?s// Implementation\nprotected:\n    virtual ~$c();\n    virtual void DoDataExchange(CDataExchange* pDX);    ?s// DDX/DDV support\n\n";
// The constructor passes IDD to CFormView, which creates the view from that dialog template; the
// cast selects the overload for a resource number. The AFX_DATA_INIT and AFX_DATA_MAP blocks are
// laid out as in srcBodyDialog.
const char srcBodyFormView[] =
    "$c::$c()\n    : CFormView((unsigned)$c::IDD)\n{\n?o    EnableAutomation();\n\n    //{{AFX_DATA_INIT($c)\n        // NOTE: the Hookwright will add member initialization here\n    //}}AFX_DATA_INIT\n}\n\n$c::~$c()\n{\n}\n\nvoid $c::DoDataExchange(CDataExchange* pDX)\n{\n    CFormView::DoDataExchange(pDX);\n    //{{AFX_DATA_MAP($c)\n        // NOTE: the Hookwright will add DDX and DDV calls here\n    //}}AFX_DATA_MAP\n}\n\n";
// Tests the macro that afxext.h itself defines, so the include is skipped where the header is
// already in. It stands at file level and must therefore come before hdrClassHead in a list.
const char hdrIncludeAfxext[] =
    "#ifndef __AFXEXT_H__\n#include <afxext.h>\n#endif\n\n";
// The destructor is protected because a CFrameWnd deletes itself in PostNcDestroy; such a window
// has to be made with new and not on the stack.
const char hdrBodyFrameWnd[] =
    "protected:\n    $c();            ?s// protected constructor used by dynamic creation\n    virtual ~$c();\n\n?s// Attributes\npublic:\n\n?s// Operations\npublic:\n\n?s// Implementation\n\n";
// The constructor creates no window; it only enables automation under ?o. The window itself is
// created later through the frame class.
const char srcBodyFrameWnd[] =
    "$c::$c()\n{\n?o    EnableAutomation();\n}\n\n$c::~$c()\n{\n}\n\n";
const char hdrBodyMDIChildWnd[] =
    "protected:\n    $c();            ?s// protected constructor used by dynamic creation\n    virtual ~$c();\n\n?s// Attributes\npublic:\n\n?s// Operations\npublic:\n\n?s// Implementation\n";
// Has the same text as srcBodyFrameWnd but is a separate piece, so a change for one class type
// leaves the other alone.
const char srcBodyMDIChildWnd[] =
    "$c::$c()\n{\n?o    EnableAutomation();\n}\n\n$c::~$c()\n{\n}\n\n";
// bPrintSetupOnly has no default, so the class cannot be created without arguments and its row
// uses the DYNAMIC pieces.
const char hdrBodyPrintDialog[] =
    "public:\n    $c(BOOL bPrintSetupOnly,\n?s       // TRUE for Print Setup, FALSE for Print Dialog\n       DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS\n       | PD_HIDEPRINTTOFILE | PD_NOSELECTION,\nCWnd* pParentWnd = NULL);\n\n\n";
const char srcBodyPrintDialog[] =
    "$c::$c(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd) :\n\tCPrintDialog(bPrintSetupOnly, dwFlags, pParentWnd)\n{\n}\n\n";
// The AFX_DATA block again has its enum on the next line. The AFX_VIRTUAL block switches the
// access level inside its markers and leaves it at protected, which hdrMessageMap then sets once
// more for itself.
const char hdrBodyPropertyPage[] =
    "// Construction\npublic:\n    $c();\n    ~$c();\n\n// Dialog Data\n    //{{AFX_DATA($c)\n    enum { IDD = $d };\n        // Hookwright will add data members here.\n    //}}AFX_DATA\n\n\n// Implementation\n    // Hookwright virtual function overrides\n    //{{AFX_VIRTUAL($c)\n    public:\n?o    virtual void OnFinalRelease();\n    protected:\n    virtual void DoDataExchange(CDataExchange* pDX);    // DDX/DDV support\n    //}}AFX_VIRTUAL\n\n";
// Combines the data blocks of a dialog with the OnFinalRelease of an automation object. The
// definition is under ?o just like its declaration in hdrBodyPropertyPage; changing the condition
// on one side only would break the generated class.
const char srcBodyPropertyPage[] =
    "$c::$c() : CPropertyPage((unsigned)$c::IDD)\n{\n?o    EnableAutomation();\n    //{{AFX_DATA_INIT($c)\n?s        // Hookwright member initialization\n    //}}AFX_DATA_INIT\n}\n\n$c::~$c()\n{\n}\n\n?ovoid $c::OnFinalRelease()\n?o{\n?o?s    // When the last reference for an automation object is released\n?o?s    //    OnFinalRelease is called.  This implementation deletes the \n?o?s    //    object.  Add additional cleanup required for your object before\n?o?s    //    deleting it from memory.\n?o?s\n?o    delete this;\n?o}\n?o\nvoid $c::DoDataExchange(CDataExchange* pDX)\n{\n    CPropertyPage::DoDataExchange(pDX);\n    //{{AFX_DATA_MAP($c)\n?s        // Hookwright DDX/DDV maps\n    //}}AFX_DATA_MAP\n}\n\n";
// The two constructors take the caption as a string resource or as text. Both need at least that
// argument, hence DYNAMIC and not DYNCREATE for this row.
const char hdrBodyPropertySheet[] =
    "?s// Construction\npublic:\n    $c(UINT nIDCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);\n    $c(LPCTSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);\n\n?s// Attributes\npublic:\n\n?s// Operations\npublic:\n\n?s// Overrides\n?s    // Hookwright virtual function\n    //{{AFX_VIRTUAL($c)\n    public:\n?o    virtual void OnFinalRelease();\n    //}}AFX_VIRTUAL\n\n?s// Implementation\npublic:\n    virtual ~$c();\n\n";
// Either constructor may create the object, so EnableAutomation has to stand in both.
const char srcBodyPropertySheet[] =
    "$c::$c(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)\n    :CPropertySheet(nIDCaption, pParentWnd, iSelectPage)\n{\n?o    EnableAutomation();\n}\n\n$c::$c(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)\n    :CPropertySheet(pszCaption, pParentWnd, iSelectPage)\n{\n?o    EnableAutomation();\n}\n\n$c::~$c()\n{\n}\n\n?ovoid $c::OnFinalRelease()\n?o{\n?o?s    // When the last reference for an automation object is released\n?o?s    //    OnFinalRelease is called.  This implementation deletes the \n?o?s    //    object.  Add additional cleanup required for your object before\n?o?s    //    deleting it from memory.\n?o?s\n?o    delete this;\n?o}\n?o\n";
// OnDraw is pure virtual in CScrollView; without this override the class would be abstract and
// DYNCREATE could not create it.
const char hdrBodyScrollView[] =
    "protected:\n    $c();            ?s// protected constructor used by dynamic creation\n\n?s// Attributes\npublic:\n\n?s// Operations\npublic:\n\n?s// Implementation\nprotected:\n    virtual ~$c();\n    virtual void OnDraw(CDC* pDC);        ?s// overridden to draw this view\n    virtual void OnInitialUpdate();       ?s// first time after construct\n\n";
// OnInitialUpdate calls the base class before anything else. The lines that declare, fill and use
// sizeTotal are all under ?s and have to stay under the same condition, or the variable would be
// used without its declaration.
const char srcBodyScrollView[] =
    "$c::$c()\n{\n?o    EnableAutomation();\n}\n\n$c::~$c()\n{\n}\n\n/////////////////////////////////////////////////////////////////////////////\n// $c drawing\n\nvoid $c::OnInitialUpdate()\n{\n    CScrollView::OnInitialUpdate();\n?s\n?s    CSize sizeTotal;\n?s    // TODO: calculate the total size of this view\n?s    sizeTotal.cx = sizeTotal.cy = 100;\n?s    SetScrollSizes(MM_TEXT, sizeTotal);\n}\n\nvoid $c::OnDraw(CDC* pDC)\n{\n?s    CDocument* pDoc = GetDocument();\n?s    // TODO: add draw code here\n}\n\n";
// CView leaves OnDraw pure virtual, so this declaration and its definition in srcBodyView are
// needed for the class to be created at all.
const char hdrBodyView[] =
    "protected:\n    $c();            ?s// protected constructor used by dynamic creation\n\n?s// Attributes\npublic:\n\n?s// Operations\npublic:\n\n?s// Implementation\nprotected:\n    virtual ~$c();\n    virtual void OnDraw(CDC* pDC);        ?s// overridden to draw this view\n\n";
const char srcBodyView[] =
    "\n$c::$c()\n{\n?o    EnableAutomation();\n}\n\n$c::~$c()\n{\n}\n\n/////////////////////////////////////////////////////////////////////////////\n// $c drawing\n\nvoid $c::OnDraw(CDC* pDC)\n{\n?s    CDocument* pDoc = GetDocument();\n?s    // TODO: add draw code here\n}\n\n";
// The constructor is public here, so a window object can be made directly as well as by dynamic
// creation. PostNcDestroy is declared only under ?o, matching srcBodyWnd.
const char hdrBodyWnd[] =
    "?c    DECLARE_OLECREATE($c);\n?c\n?s// Construction\npublic:\n    $c();\n\n?s// Attributes\npublic:\n\n?s// Operations\npublic:\n\n?s// Implementation\npublic:\n    virtual ~$c();\n\nprotected:\n?o    virtual void PostNcDestroy();\n";
// Under ?o PostNcDestroy deletes the object once its window is gone, so such a window has to be
// allocated with new. The lock and unlock calls are paired under ?c as in srcBodyCmdTarget.
const char srcBodyWnd[] =
    "?c\n?cIMPLEMENT_OLECREATE($c,\"$x\", $g);\n?c\n$c::$c()\n{\n?o    EnableAutomation();\n?c    \n?c?s    // To keep the application running as long as an OLE automation \n?c?s    //    object is active, the constructor calls AfxOleLockApp.\n?c?s    \n?c    AfxOleLockApp();\n}\n\n$c::~$c()\n{\n?c?s    // To terminate the application when all objects created with\n?c?s    //    with OLE automation, the destructor calls AfxOleUnlockApp.\n?c?s    \n?c    AfxOleUnlockApp();\n}\n?o\n?ovoid $c::PostNcDestroy()\n?o{\n?o?s    // Since this object is enabled for OLE automation, the $c\n?o?s    //    object attached to the Windows HWND should be destroyed\n?o?s    //    when the HWND is destroyed.\n?o?s\n?o    delete this;\n?o}\n\n";
// The splitter is a member of the generated class, which overrides OnCreateClient, a function that
// frame windows call while they are being created.
const char hdrBodySplitterWnd[] =
    "protected:\n    $c();            ?s// protected constructor used by dynamic creation\n\n// Attributes\nprotected:\n    CSplitterWnd    $mwndSplitter;\npublic:\n\n?s// Operations\npublic:\n\n?s// Implementation\npublic:\n    virtual ~$c();\n    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);\n\n";
// Creates a splitter of 2 rows and 2 columns with panes of at least 10 by 10 and returns the
// result, so a failure also makes the creation of the frame fail. $mwndSplitter must be spelled as
// in hdrBodySplitterWnd.
const char srcBodySplitterWnd[] =
    "$c::$c()\n{\n?o    EnableAutomation();\n}\n\n$c::~$c()\n{\n}\n\nBOOL $c::OnCreateClient(LPCREATESTRUCT /*lpcs*/, CCreateContext* pContext)\n{\n    return $mwndSplitter.Create(this,\n        2, 2,             ?s// TODO: adjust the number of rows, columns\n        CSize(10, 10),    ?s// TODO: adjust the minimum pane size\n        pContext);\n}\n\n";
// Uses $c like the real pieces, so it can go through the same expansion.
const char nullClassLine[] =
    "<NULL Class template on \"$c\" generate>\n";

// CCmdTarget
const char* const kHeader0[] = {hdrFileBanner, hdrClassBanner, hdrClassHead, hdrDeclareDyncreate, hdrBodyCmdTarget, hdrMessageMap, hdrDispatchMap, hdrClassEnd, nullptr};
// The pieces are written in list order up to the closing nullptr, so a list without it would be
// read past its end.
const char* const kSource0[] = {srcFileBanner, srcClassBanner, srcImplementDyncreate, srcMessageMap, srcDispatchMap, srcBodyCmdTarget, srcHandlersBanner, nullptr};
// CColorDialog
const char* const kHeader1[] = {hdrFileBanner, hdrClassBanner, hdrClassHead, hdrDeclareDynamic, hdrBodyColorDialog, hdrMessageMap, hdrDispatchMap, hdrClassEnd, nullptr};
const char* const kSource1[] = {srcFileBanner, srcClassBanner, srcImplementDynamic, srcMessageMap, srcDispatchMap, srcBodyColorDialog, srcHandlersBanner, nullptr};
// CDialog
const char* const kHeader2[] = {hdrFileBanner, hdrClassBanner, hdrClassHead, hdrBodyDialog, hdrMessageMap, hdrDispatchMap, hdrClassEnd, nullptr};
// Has no IMPLEMENT piece, matching the header list above, which has no DECLARE piece.
const char* const kSource2[] = {srcFileBanner, srcClassBanner, srcMessageMap, srcDispatchMap, srcBodyDialog, srcHandlersBanner, nullptr};
// CDocument
const char* const kHeader3[] = {hdrFileBanner, hdrClassBanner, hdrClassHead, hdrBodyDocument, hdrMessageMap, hdrDispatchMap, hdrClassEnd, nullptr};
// No IMPLEMENT piece is listed because srcBodyDocument contains IMPLEMENT_SERIAL.
const char* const kSource3[] = {srcFileBanner, srcClassBanner, srcMessageMap, srcDispatchMap, srcBodyDocument, srcHandlersBanner, nullptr};
// CFileDialog
const char* const kHeader4[] = {hdrFileBanner, hdrClassBanner, hdrClassHead, hdrDeclareDynamic, hdrBodyFileDialog, hdrMessageMap, hdrDispatchMap, hdrClassEnd, nullptr};
const char* const kSource4[] = {srcFileBanner, srcClassBanner, srcImplementDynamic, srcMessageMap, srcDispatchMap, srcBodyFileDialog, srcHandlersBanner, nullptr};
// CFontDialog
const char* const kHeader5[] = {hdrFileBanner, hdrClassBanner, hdrClassHead, hdrDeclareDynamic, hdrBodyFontDialog, hdrMessageMap, hdrDispatchMap, hdrClassEnd, nullptr};
const char* const kSource5[] = {srcFileBanner, srcClassBanner, srcImplementDynamic, srcMessageMap, srcDispatchMap, srcBodyFontDialog, srcHandlersBanner, nullptr};
// CFormView
const char* const kHeader6[] = {hdrFileBanner, hdrClassBanner, hdrClassHead, hdrDeclareDyncreate, hdrBodyFormView, hdrMessageMap, hdrDispatchMap, hdrClassEnd, nullptr};
const char* const kSource6[] = {srcFileBanner, srcClassBanner, srcImplementDyncreate, srcMessageMap, srcDispatchMap, srcBodyFormView, srcHandlersBanner, nullptr};
// CFrameWnd
const char* const kHeader7[] = {hdrFileBanner, hdrClassBanner, hdrIncludeAfxext, hdrClassHead, hdrDeclareDyncreate, hdrBodyFrameWnd, hdrMessageMap, hdrDispatchMap, hdrClassEnd, nullptr};
const char* const kSource7[] = {srcFileBanner, srcClassBanner, srcImplementDyncreate, srcMessageMap, srcDispatchMap, srcBodyFrameWnd, srcHandlersBanner, nullptr};
// CMDIChildWnd
const char* const kHeader8[] = {hdrFileBanner, hdrClassBanner, hdrClassHead, hdrDeclareDyncreate, hdrBodyMDIChildWnd, hdrMessageMap, hdrDispatchMap, hdrClassEnd, nullptr};
const char* const kSource8[] = {srcFileBanner, srcClassBanner, srcImplementDyncreate, srcMessageMap, srcDispatchMap, srcBodyMDIChildWnd, srcHandlersBanner, nullptr};
// CPrintDialog
const char* const kHeader9[] = {hdrFileBanner, hdrClassBanner, hdrClassHead, hdrDeclareDynamic, hdrBodyPrintDialog, hdrMessageMap, hdrDispatchMap, hdrClassEnd, nullptr};
const char* const kSource9[] = {srcFileBanner, srcClassBanner, srcImplementDynamic, srcMessageMap, srcDispatchMap, srcBodyPrintDialog, srcHandlersBanner, nullptr};
// CPropertyPage
const char* const kHeader10[] = {hdrFileBanner, hdrClassBanner, hdrClassHead, hdrDeclareDyncreate, hdrBodyPropertyPage, hdrMessageMap, hdrDispatchMap, hdrClassEnd, nullptr};
const char* const kSource10[] = {srcFileBanner, srcClassBanner, srcImplementDyncreate, srcMessageMap, srcDispatchMap, srcBodyPropertyPage, srcHandlersBanner, nullptr};
// CPropertySheet
const char* const kHeader11[] = {hdrFileBanner, hdrClassBanner, hdrClassHead, hdrDeclareDynamic, hdrBodyPropertySheet, hdrMessageMap, hdrDispatchMap, hdrClassEnd, nullptr};
const char* const kSource11[] = {srcFileBanner, srcClassBanner, srcImplementDynamic, srcMessageMap, srcDispatchMap, srcBodyPropertySheet, srcHandlersBanner, nullptr};
// CScrollView
const char* const kHeader12[] = {hdrFileBanner, hdrClassBanner, hdrClassHead, hdrDeclareDyncreate, hdrBodyScrollView, hdrMessageMap, hdrDispatchMap, hdrClassEnd, nullptr};
const char* const kSource12[] = {srcFileBanner, srcClassBanner, srcImplementDyncreate, srcMessageMap, srcDispatchMap, srcBodyScrollView, srcHandlersBanner, nullptr};
// CView
const char* const kHeader13[] = {hdrFileBanner, hdrClassBanner, hdrClassHead, hdrDeclareDyncreate, hdrBodyView, hdrMessageMap, hdrDispatchMap, hdrClassEnd, nullptr};
const char* const kSource13[] = {srcFileBanner, srcClassBanner, srcImplementDyncreate, srcMessageMap, srcDispatchMap, srcBodyView, srcHandlersBanner, nullptr};
// CWnd
const char* const kHeader14[] = {hdrFileBanner, hdrClassBanner, hdrClassHead, hdrDeclareDyncreate, hdrBodyWnd, hdrMessageMap, hdrDispatchMap, hdrClassEnd, nullptr};
const char* const kSource14[] = {srcFileBanner, srcClassBanner, srcImplementDyncreate, srcMessageMap, srcDispatchMap, srcBodyWnd, srcHandlersBanner, nullptr};
// CSplitterWnd
const char* const kHeader15[] = {hdrFileBanner, hdrClassBanner, hdrIncludeAfxext, hdrClassHead, hdrDeclareDyncreate, hdrBodySplitterWnd, hdrMessageMap, hdrDispatchMap, hdrClassEnd, nullptr};
const char* const kSource15[] = {srcFileBanner, srcClassBanner, srcImplementDyncreate, srcMessageMap, srcDispatchMap, srcBodySplitterWnd, srcHandlersBanner, nullptr};
const char* const kNullTemplate[] = {nullClassLine, nullptr};

// The position in this table is the class type row, and kSources has to keep the same order. The
// three ClassType functions below use the same numbers, so moving or inserting a row means
// changing them as well.
const char* const* const kHeaders[16] = {kHeader0, kHeader1, kHeader2, kHeader3, kHeader4, kHeader5, kHeader6, kHeader7, kHeader8, kHeader9, kHeader10, kHeader11, kHeader12, kHeader13, kHeader14, kHeader15};
const char* const* const kSources[16] = {kSource0, kSource1, kSource2, kSource3, kSource4, kSource5, kSource6, kSource7, kSource8, kSource9, kSource10, kSource11, kSource12, kSource13, kSource14, kSource15};

}  // namespace

// Returns a list that ends with nullptr and is never null itself; it is static, so the caller must
// not free it. Index 15 gives the last real list, while 16 or a negative index gives the
// placeholder.
const char* const* ClassHeaderTemplate(int index) { return index >= 0 && index < 16 ? kHeaders[index] : kNullTemplate; }

// Takes the same index as ClassHeaderTemplate; mixing two rows would pair declarations with the
// wrong definitions.
const char* const* ClassSourceTemplate(int index) { return index >= 0 && index < 16 ? kSources[index] : kNullTemplate; }

// True for CDialog, CFormView and CPropertyPage, the rows whose header body contains "IDD = $d"
// and so needs a dialog id to fill in.
bool ClassTypeNeedsDialog(int index) { return index == 2 || index == 6 || index == 10; }

// Leaves out the color, file, font and print dialogs. Their constructors have no EnableAutomation
// line under ?o, although their lists do include the dispatch map pieces, so allowing them takes a
// change to the bodies too.
bool ClassTypeAllowsAutomation(int index) {
  return index >= 0 && index < 16 && index != 1 && index != 4 && index != 5 && index != 9;
}

// Only the CCmdTarget and CWnd bodies contain the ?c lines with the OLECREATE macros and the
// application lock.
bool ClassTypeAllowsCreatable(int index) { return index == 0 || index == 14; }
