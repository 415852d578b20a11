/*
 * The main window that sets up and launches an engine run. The constructor builds four tabs (Main,
 * Options, Advanced, Help), and settings() collects their fields into a RunSettings. Start checks
 * and writes the configuration, then starts the engine through a RunController. It waits in a
 * nested event loop until the run ends, so a second click on the same button arrives as Stop. Each
 * epsilon edit and its slider mirror each other, with two flags stopping the echo. Closing asks
 * for confirmation during a run, aborts the run and closes this window's visible child windows.
 */
#include "Window/SetupWindow.h"

#include "Window/ImportGenepopDialog.h"

#include <QFile>

#include "Platform/Dialogs.h"
#include "Platform/Gauge.h"
#include "Platform/KeyFilter.h"
#include "Platform/RtfReader.h"
#include "Platform/ShutdownService.h"
#include "Plotwin2/Plotwin2.h"
#include "Window/EpsilonLink.h"
#include "Core/RunConfiguration.h"
#include "Core/RunController.h"
#include "Core/RunMonitor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The go button's caption doubles as the run state: goClick and FormCloseQuery compare it with
// kStop, so the caption and these constants must stay identical.
const QString kStart = QStringLiteral("Start");
const QString kStop = QStringLiteral("Stop");

// Gives a widget its object name and returns the same pointer, so creation and naming fit in one
// expression in the build methods.
template <class T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    return named(new QLabel(text, parent), name);
}

QLineEdit* edit(const char* name, const QString& text, QWidget* parent)
{
    return named(new QLineEdit(text, parent), name);
}

QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    return named(new QPushButton(text, parent), name);
}

// Browse buttons have a fixed 28-pixel width so that their edit takes the rest of the grid row.
QPushButton* browseButton(const char* name, QWidget* parent)
{
    QPushButton* b = button(name, QStringLiteral("..."), parent);
    b->setFixedWidth(28);
    return b;
}

// Sliders run from 0 to 100 with a page step of 10. The build method sets the start position
// before the slider signals are connected, so this initial setValue writes nothing into an edit.
QSlider* track(const char* name, int position, QWidget* parent)
{
    QSlider* t = named(new QSlider(Qt::Horizontal, parent), name);
    t->setRange(0, 100);
    t->setTickInterval(10);
    t->setTickPosition(QSlider::TicksBelow);
    t->setPageStep(10);
    t->setValue(position);
    return t;
}

// Adds '/' only when it is missing: "/data" becomes "/data/", and "/data/" stays as it is. An
// empty folder becomes "/".
QString withSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

// Bundles the real dialogs, engine process factory, shutdown service and application folder. The
// window uses only what Services holds, so another set can be passed to the constructor instead.
TForm1::Services TForm1::systemServices()
{
    Services s;
    s.dialogs = &systemDialogs();
    s.newEngine = newSystemEngineProcess;
    s.shutdownService = &systemShutdown();
    s.programFolder = QCoreApplication::applicationDirPath();
    return s;
}

// The window flags keep the title and close button, and the fixed size with the fixed-size hint
// stops resizing.
TForm1::TForm1(const Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      services_(services)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ORVANTA v1.0"));
    setFixedSize(583, 326);

    // The key filters must exist before the build methods run, because those methods attach edits
    // to them.
    IntEdit = named(new KeyFilter(KeyFilter::Kind::Integer, this), "IntEdit");
    FloatEdit = named(new KeyFilter(KeyFilter::Kind::Real, this), "FloatEdit");

    Pages = named(new QTabWidget(this), "Pages");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Pages);

    // Tabs appear in the order these calls add them. FormCreate runs last because it writes into
    // outdir, prog and RichEdit1, which the build methods create.
    buildMainPage();
    buildOptionsPage();
    buildAdvancedPage();
    buildHelpPage();
    Pages->setCurrentWidget(Pmain);

    // Escape restores, Enter presses the focused button or else Start.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape clicks Restore, so it resets the fields rather than closing the window.
    connect(escape, &QShortcut::activated, Restore, &QPushButton::click);
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        // If the focused widget is not a push button, Enter clicks go. During a run, that click
        // reaches goClick as Stop.
        connect(enter, &QShortcut::activated, this, [this] {
            auto* focused = qobject_cast<QPushButton*>(focusWidget());
            (focused ? focused : go)->click();
        });
    }

    // The directory at startup is kept so that Restore can return to it after browseprogClick has
    // changed the current directory.
    startDirectory_ = QDir::currentPath();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::buildMainPage()
{
    Pmain = named(new QWidget, "Pmain");
    Pages->addTab(Pmain, QStringLiteral("Main"));
    QWidget* p = Pmain;

    Lsource = label("Lsource", QStringLiteral("Sources data:"), p);
    source = edit("source", QStringLiteral("source.dat"), p);
    Browsesource = browseButton("Browsesource", p);
    Lmixture = label("Lmixture", QStringLiteral("Mixture data:"), p);
    mixture = edit("mixture", QStringLiteral("mixture.dat"), p);
    Browsemixture = browseButton("Browsemixture", p);
    Importgenepop = button("Importgenepop", QStringLiteral("Import GENEPOP..."), p);
    Loutdir = label("Loutdir", QStringLiteral("Output files directory: "), p);
    outdir = edit("outdir", QString(), p);
    Browseoutdir = browseButton("Browseoutdir", p);
    Lout_file = label("Lout_file", QStringLiteral("Output files prefix: "), p);
    out_file = edit("out_file", QStringLiteral("output"), p);

    lseed0 = label("lseed0", QStringLiteral("Seed 0:"), p);
    seed0 = edit("seed0", QStringLiteral("12345"), p);
    lseed1 = label("lseed1", QStringLiteral("Seed 1:"), p);
    seed1 = edit("seed1", QStringLiteral("678910"), p);
    Lgeneration = label("Lgeneration", QStringLiteral("Generation:"), p);
    F1 = named(new QRadioButton(QStringLiteral("F1"), p), "F1");
    F0 = named(new QRadioButton(QStringLiteral("F0"), p), "F0");
    F1->setChecked(true);
    // The group makes F1 and F0 exclusive. settings() reads only F1, so F0 means "not F1".
    auto* generation = new QButtonGroup(p);
    generation->addButton(F1);
    generation->addButton(F0);
    shutdown = named(new QCheckBox(QStringLiteral("Shutdown system when finished"), p), "shutdown");

    progress = named(new Gauge(p), "progress");
    progress->setFixedHeight(22);
    Ldone = label("Ldone", QString(), p);
    Ldone->setFixedWidth(96);
    Ldone->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Restore = button("Restore", QStringLiteral("Restore"), p);
    go = button("go", kStart, p);
    plot = button("plot", QStringLiteral("Plot"), p);
    for (QPushButton* b : {Restore, go, plot})
        b->setFixedWidth(80);

    // Seeds accept integers only, through the shared IntEdit filter.
    for (QLineEdit* e : {seed0, seed1}) {
        IntEdit->attach(e);
        e->setFixedWidth(90);
    }

    auto* files = new QGridLayout;
    files->setHorizontalSpacing(6);
    files->addWidget(Lsource, 0, 0);
    files->addWidget(source, 0, 1);
    files->addWidget(Browsesource, 0, 2);
    files->addWidget(Lmixture, 1, 0);
    files->addWidget(mixture, 1, 1);
    files->addWidget(Browsemixture, 1, 2);
    // Import GENEPOP spans the source and mixture rows in a fourth column, because it fills both
    // of those fields.
    files->addWidget(Importgenepop, 0, 3, 2, 1);
    files->addWidget(Loutdir, 2, 0);
    files->addWidget(outdir, 2, 1);
    files->addWidget(Browseoutdir, 2, 2);
    files->addWidget(Lout_file, 3, 0);
    out_file->setFixedWidth(160);
    files->addWidget(out_file, 3, 1, Qt::AlignLeft);

    auto* seeds = new QHBoxLayout;
    seeds->addWidget(lseed0);
    seeds->addWidget(seed0);
    seeds->addSpacing(12);
    seeds->addWidget(lseed1);
    seeds->addWidget(seed1);
    seeds->addStretch(1);
    seeds->addWidget(Lgeneration);
    seeds->addWidget(F1);
    seeds->addWidget(F0);

    auto* run = new QHBoxLayout;
    run->addWidget(progress, 1);
    run->addSpacing(8);
    run->addWidget(Ldone);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Restore);
    buttons->addWidget(go);
    buttons->addWidget(plot);

    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(10, 10, 10, 8);
    v->addLayout(files);
    v->addSpacing(4);
    v->addLayout(seeds);
    v->addSpacing(4);
    v->addWidget(shutdown);
    v->addStretch(1);
    v->addLayout(run);
    v->addSpacing(4);
    v->addLayout(buttons);

    connect(Browsesource, &QPushButton::clicked, this, &TForm1::BrowsesourceClick);
    connect(Browsemixture, &QPushButton::clicked, this, &TForm1::BrowsemixtureClick);
    connect(Importgenepop, &QPushButton::clicked, this, &TForm1::ImportgenepopClick);
    connect(Browseoutdir, &QPushButton::clicked, this, &TForm1::BrowseoutdirClick);
    connect(Restore, &QPushButton::clicked, this, &TForm1::RestoreClick);
    connect(go, &QPushButton::clicked, this, &TForm1::goClick);
    connect(plot, &QPushButton::clicked, this, &TForm1::plotClick);
}

void TForm1::buildOptionsPage()
{
    Poptions = named(new QWidget, "Poptions");
    Pages->addTab(Poptions, QStringLiteral("Options"));
    QWidget* p = Poptions;

    Chain = named(new QGroupBox(QStringLiteral(" Parameters of the chain: "), p), "Chain");
    Lsample_size = label("Lsample_size", QStringLiteral("Sample size:"), Chain);
    sample_size = edit("sample_size", QStringLiteral("10000"), Chain);
    Linterval = label("Linterval", QStringLiteral("Thinning interval:"), Chain);
    interval = edit("interval", QStringLiteral("25"), Chain);
    Lburn_in = label("Lburn_in", QStringLiteral("Burn-in period:"), Chain);
    Burn_in = edit("Burn_in", QStringLiteral("0"), Chain);
    auto* chain = new QGridLayout(Chain);
    int row = 0;
    // The three integer fields take rows 0 to 2. row then carries on to 3 for chains, and the
    // stretch goes to row 4.
    for (auto [l, e] : {std::pair{Lsample_size, sample_size}, {Linterval, interval}, {Lburn_in, Burn_in}}) {
        IntEdit->attach(e);
        e->setFixedWidth(80);
        chain->addWidget(l, row, 0);
        chain->addWidget(e, row, 1);
        ++row;
    }
    Lchains = label("Lchains", QStringLiteral("Chains:"), Chain);
    // The range is 1 to 16. Any value above 1 changes two things: the file names plotClick looks
    // for, and the --chains argument startRun passes. The value is not part of RunSettings.
    chains = named(new QSpinBox(Chain), "chains");
    chains->setRange(1, 16);
    chains->setValue(1);
    chains->setFixedWidth(80);
    chains->setToolTip(QStringLiteral("Independent chains of this configuration, each with its own seeds. "
                                      "Four let you check convergence (R-hat and ESS in the plot window)."));
    chain->addWidget(Lchains, row, 0);
    chain->addWidget(chains, row, 1);
    ++row;
    chain->setRowStretch(row, 1);

    Epsilons = named(new QGroupBox(QStringLiteral(" Epsilon values: "), p), "Epsilons");
    Lepsilon_w = label("Lepsilon_w", QStringLiteral("w:"), Epsilons);
    epsilon_w = edit("epsilon_w", QStringLiteral("0.3"), Epsilons);
    Tepsilon_w = track("Tepsilon_w", 30, Epsilons);
    Lepsilon_x = label("Lepsilon_x", QStringLiteral("x:"), Epsilons);
    epsilon_x = edit("epsilon_x", QStringLiteral("0.1"), Epsilons);
    Tepsilon_x = track("Tepsilon_x", 10, Epsilons);
    Lepsilon_p = label("Lepsilon_p", QStringLiteral("p:"), Epsilons);
    epsilon_p = edit("epsilon_p", QStringLiteral("0.06"), Epsilons);
    Tepsilon_p = track("Tepsilon_p", 6, Epsilons);
    auto* eps = new QGridLayout(Epsilons);
    row = 0;
    // Each epsilon row holds a label, a real-number edit and a slider. The slots connected at the
    // end of this method keep the edit and slider in step.
    for (auto [l, e, t] : {std::tuple{Lepsilon_w, epsilon_w, Tepsilon_w},
                           {Lepsilon_x, epsilon_x, Tepsilon_x},
                           {Lepsilon_p, epsilon_p, Tepsilon_p}}) {
        FloatEdit->attach(e);
        e->setFixedWidth(60);
        eps->addWidget(l, row, 0);
        eps->addWidget(e, row, 1);
        eps->addWidget(t, row, 2);
        ++row;
    }
    eps->setColumnStretch(2, 1);

    Lotherplot = label("Lotherplot", QStringLiteral("Optional output files:"), p);
    CNP = named(new QCheckBox(QStringLiteral("Not useful parameters"), p), "CNP");
    Csources = named(new QCheckBox(QStringLiteral("Sources alleles frequences"), p), "Csources");

    auto* groups = new QHBoxLayout;
    groups->addWidget(Chain, 2);
    groups->addWidget(Epsilons, 3);
    auto* others = new QHBoxLayout;
    others->addWidget(Lotherplot);
    others->addSpacing(8);
    others->addWidget(CNP);
    others->addSpacing(8);
    others->addWidget(Csources);
    others->addStretch(1);
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(10, 10, 10, 10);
    v->addLayout(groups);
    v->addSpacing(6);
    v->addLayout(others);
    v->addStretch(1);

    // These are connected only after the edits and sliders hold their starting values, so building
    // the page starts no synchronisation.
    connect(epsilon_w, &QLineEdit::textChanged, this, &TForm1::epsilon_wChange);
    connect(epsilon_x, &QLineEdit::textChanged, this, &TForm1::epsilon_xChange);
    connect(epsilon_p, &QLineEdit::textChanged, this, &TForm1::epsilon_pChange);
    connect(Tepsilon_w, &QSlider::valueChanged, this, &TForm1::Tepsilon_wChange);
    connect(Tepsilon_x, &QSlider::valueChanged, this, &TForm1::Tepsilon_xChange);
    connect(Tepsilon_p, &QSlider::valueChanged, this, &TForm1::Tepsilon_pChange);
}

void TForm1::buildAdvancedPage()
{
    Padvanced = named(new QWidget, "Padvanced");
    Pages->addTab(Padvanced, QStringLiteral("Advanced"));
    QWidget* p = Padvanced;

    Priors = named(new QGroupBox(QStringLiteral(" Priors parameters: "), p), "Priors");
    Lsigmap = label("Lsigmap", QStringLiteral("Variance for loglinear model for mu:"), Priors);
    sigmap = edit("sigmap", QStringLiteral("10"), Priors);
    Lalphax = label("Lalphax", QStringLiteral("AlphaX variance proposal:"), Priors);
    alphax = edit("alphax", QStringLiteral("5.5"), Priors);
    Lgamma1 = label("Lgamma1", QStringLiteral("Gamma parameter aTau:"), Priors);
    gamma1 = edit("gamma1", QStringLiteral("1"), Priors);
    Lgamma2 = label("Lgamma2", QStringLiteral("Gamma parameter bTau:"), Priors);
    gamma2 = edit("gamma2", QStringLiteral("1"), Priors);
    auto* priors = new QGridLayout(Priors);
    int row = 0;
    for (auto [l, e] : {std::pair{Lsigmap, sigmap}, {Lalphax, alphax}, {Lgamma1, gamma1}, {Lgamma2, gamma2}}) {
        FloatEdit->attach(e);
        e->setFixedWidth(70);
        priors->addWidget(l, row, 0);
        priors->addWidget(e, row, 1);
        ++row;
    }
    priors->setRowStretch(row, 1);

    Options = named(new QGroupBox(QStringLiteral("Options: "), p), "Options");
    algo = label("algo", QStringLiteral("Algorithm:"), Options);
    RJMCMC = named(new QRadioButton(QStringLiteral("RJMCMC"), Options), "RJMCMC");
    MCMC = named(new QRadioButton(QStringLiteral("MCMC"), Options), "MCMC");
    RJMCMC->setChecked(true);
    auto* algorithm = new QButtonGroup(Options);
    algorithm->addButton(RJMCMC);
    algorithm->addButton(MCMC);
    Lmodel = label("Lmodel", QStringLiteral("Initial model:"), Options);
    // Items are the texts "1" to "9", and index 1 shows "2". settings() passes the index, not the
    // text, and Restore goes back to index 1.
    model = named(new QComboBox(Options), "model");
    for (int number = 1; number <= 9; ++number)
        model->addItem(QString::number(number));
    model->setCurrentIndex(1);
    model->setMaxVisibleItems(9);
    model->setFixedWidth(60);
    Lsampler = label("Lsampler", QStringLiteral("Sampler:"), Options);
    // settings() treats index 1 ("Improved") as improved = true and any other index as Classic.
    sampler = named(new QComboBox(Options), "sampler");
    sampler->addItem(QStringLiteral("Classic"));
    sampler->addItem(QStringLiteral("Improved"));
    sampler->setCurrentIndex(0);
    sampler->setToolTip(QStringLiteral("Improved: the same model explored with moves that mix far better "
                                       "(recommended, with 4 chains). Classic: the original moves."));
    auto* options = new QGridLayout(Options);
    options->addWidget(algo, 0, 0);
    options->addWidget(RJMCMC, 0, 1);
    options->addWidget(MCMC, 1, 1);
    options->addWidget(Lmodel, 2, 0);
    options->addWidget(model, 2, 1, Qt::AlignLeft);
    options->addWidget(Lsampler, 3, 0);
    options->addWidget(sampler, 3, 1, Qt::AlignLeft);
    options->setRowStretch(4, 1);
    options->setColumnStretch(2, 1);

    Lprog = label("Lprog", QStringLiteral("Program name: "), p);
    prog = edit("prog", QString(), p);
    browseprog = browseButton("browseprog", p);

    auto* groups = new QHBoxLayout;
    groups->addWidget(Priors, 3);
    groups->addWidget(Options, 2);
    auto* program = new QHBoxLayout;
    program->addWidget(Lprog);
    program->addWidget(prog, 1);
    program->addWidget(browseprog);
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(10, 10, 10, 10);
    v->addLayout(groups);
    v->addSpacing(6);
    v->addLayout(program);
    v->addStretch(1);

    connect(browseprog, &QPushButton::clicked, this, &TForm1::browseprogClick);
}

// The help text is read-only, and its base colour is taken from the button colour so the page
// looks like a panel rather than an editor.
void TForm1::buildHelpPage()
{
    Help = named(new QWidget, "Help");
    Pages->addTab(Help, QStringLiteral("Help"));
    RichEdit1 = named(new QTextEdit(Help), "RichEdit1");
    RichEdit1->setReadOnly(true);
    RichEdit1->setFrameShape(QFrame::NoFrame);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setTabStopDistance(40);
    QPalette palette = RichEdit1->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    RichEdit1->setPalette(palette);
    auto* v = new QVBoxLayout(Help);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(RichEdit1);
}

// The engine is the file "trellin" in services_.programFolder. With systemServices, that folder is
// the application's own directory.
QString TForm1::defaultProgram() const
{
    return QDir(services_.programFolder).filePath(QStringLiteral("trellin"));
}

// A snapshot of the fields as typed, with no conversion. Checking happens later, in
// composeConfiguration and writeConfiguration. Chains and the shutdown box are read elsewhere.
RunSettings TForm1::settings() const
{
    RunSettings s;
    s.sample_size = sample_size->text();
    s.interval = interval->text();
    s.Burn_in = Burn_in->text();
    s.epsilon_w = epsilon_w->text();
    s.epsilon_x = epsilon_x->text();
    s.epsilon_p = epsilon_p->text();
    s.sigmap = sigmap->text();
    s.alphax = alphax->text();
    s.gamma1 = gamma1->text();
    s.gamma2 = gamma2->text();
    s.seed0 = seed0->text();
    s.seed1 = seed1->text();
    s.RJMCMC = RJMCMC->isChecked();
    s.modelIndex = model->currentIndex();
    s.outdir = outdir->text();
    s.out_file = out_file->text();
    s.F1 = F1->isChecked();
    s.source = source->text();
    s.mixture = mixture->text();
    s.CNP = CNP->isChecked();
    s.Csources = Csources->isChecked();
    s.improved = sampler->currentIndex() == 1;
    return s;
}

// If the help file fails to load, the error is reported but the window still opens. Moving the
// cursor to the start makes the help page open at the top.
void TForm1::FormCreate()
{
    outdir->setText(withSeparator(QDir::currentPath()));
    prog->setText(defaultProgram());
    const QString help = QDir(services_.programFolder).filePath(QStringLiteral("help.rtf"));
    QString error;
    if (!RtfReader::loadFile(help, *RichEdit1->document(), &error))
        services_.dialogs->error(this, error);
    RichEdit1->moveCursor(QTextCursor::Start);
}

// Centres the window only on its first show, so a position the user chose later survives hiding
// and showing. Example: if the available geometry's centre is (960,520) and rect() is 583×326 with
// centre (291,162), the window moves to (669,358).
void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!centred_ && screen()) {
        centred_ = true;
        move(screen()->availableGeometry().center() - rect().center());
    }
}

// Called on every textChanged. A value above 1 has its text replaced by shortestText(1.0), and
// that setText re-enters this method with the new text. While this method sets the slider,
// editDriving_ is true, so trackToEdit, which the slider's valueChanged calls, leaves the text the
// user is typing alone.
void TForm1::editToTrack(QLineEdit* edit, QSlider* track)
{
    const double v = leadingNumber(edit->text());
    if (v > 1)
        edit->setText(shortestText(1.0));
    // The track bar moved this text: moving it back would undo the user's choice.
    if (trackDriving_)
        return;
    editDriving_ = true;
    track->setValue(trackPosition(v));
    editDriving_ = false;
}

// While this method writes the edit, trackDriving_ is true, so the editToTrack call caused by
// textChanged returns before moving the slider again.
void TForm1::trackToEdit(QSlider* track, QLineEdit* edit)
{
    // Only a move by the user writes the edit; a move made by the edit does not.
    if (editDriving_)
        return;
    trackDriving_ = true;
    edit->setText(shortestText(trackValue(track->value())));
    trackDriving_ = false;
}

// Each slot pairs one epsilon edit with its slider. The w, x and p rows share the same two
// helpers.
void TForm1::epsilon_wChange() { editToTrack(epsilon_w, Tepsilon_w); }
void TForm1::epsilon_xChange() { editToTrack(epsilon_x, Tepsilon_x); }
void TForm1::epsilon_pChange() { editToTrack(epsilon_p, Tepsilon_p); }
void TForm1::Tepsilon_wChange() { trackToEdit(Tepsilon_w, epsilon_w); }
void TForm1::Tepsilon_xChange() { trackToEdit(Tepsilon_x, epsilon_x); }
void TForm1::Tepsilon_pChange() { trackToEdit(Tepsilon_p, epsilon_p); }

// An empty result means the dialog was cancelled, and the field keeps its text. A chosen file is
// stored as an absolute path.
void TForm1::BrowsesourceClick()
{
    const QString file = services_.dialogs->openFile(this, QStringLiteral("Open sources data"),
                                                     QStringLiteral("All files (*)"));
    if (!file.isEmpty())
        source->setText(QFileInfo(file).absoluteFilePath());
}

void TForm1::BrowsemixtureClick()
{
    const QString file = services_.dialogs->openFile(this, QStringLiteral("Open mixture data"),
                                                     QStringLiteral("All files (*)"));
    if (!file.isEmpty())
        mixture->setText(QFileInfo(file).absoluteFilePath());
}

// The fields change only when the dialog reports success. The prefix becomes the GENEPOP file's
// complete base name: "/d/fish.gen" gives "fish", and "a.b.gen" gives "a.b".
void TForm1::ImportgenepopClick()
{
    QString sourceFile, mixtureFile, genepopFile;
    if (ImportGenepopDialog::run(this, *services_.dialogs, sourceFile, mixtureFile, &genepopFile)) {
        source->setText(sourceFile);
        mixture->setText(mixtureFile);
        // New data, new results: a prefix of their own keeps the last run's files from being
        // replaced by the next Start.
        out_file->setText(QFileInfo(genepopFile).completeBaseName());
    }
}

// Browsing starts at the root folder. A chosen folder is stored with a trailing separator so a
// prefix can follow it directly.
void TForm1::BrowseoutdirClick()
{
    const QString folder = services_.dialogs->selectFolder(
        this, QStringLiteral("Select output directory:"), QStringLiteral("/"));
    if (!folder.isEmpty())
        outdir->setText(withSeparator(folder));
}

// A cancelled dialog changes neither the field nor the current directory.
void TForm1::browseprogClick()
{
    const QString file = services_.dialogs->openFile(this, QStringLiteral("Open program"),
                                                     QStringLiteral("All files (*)"));
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    prog->setText(info.absoluteFilePath());
    // Choosing the program also makes its folder the current one, where the configuration is
    // written and the engine runs; Restore goes back.
    QDir::setCurrent(info.absolutePath());
}

// Resets the chain, epsilon, prior and algorithm settings, the prefix, the program and the working
// directory. Seeds, data files, output folder, generation and the check boxes keep their values.
// Setting the epsilon texts also moves the sliders through epsilon_*Change.
void TForm1::RestoreClick()
{
    chains->setValue(1);
    Burn_in->setText(QStringLiteral("0"));
    interval->setText(QStringLiteral("25"));
    sample_size->setText(QStringLiteral("10000"));
    epsilon_p->setText(QStringLiteral("0.06"));
    epsilon_x->setText(QStringLiteral("0.1"));
    epsilon_w->setText(QStringLiteral("0.3"));
    alphax->setText(QStringLiteral("5.5"));
    gamma1->setText(QStringLiteral("1"));
    gamma2->setText(QStringLiteral("1"));
    sigmap->setText(QStringLiteral("10"));
    model->setCurrentIndex(1);
    RJMCMC->setChecked(true);
    sampler->setCurrentIndex(0);
    out_file->setText(QStringLiteral("output"));
    prog->setText(defaultProgram());
    QDir::setCurrent(startDirectory_);
    progress->setProgress(0);
    Ldone->clear();
}

// Builds one path per chain from the current chains value, which need not be the value the last
// run used. With 3 chains, the prefix path gets "_chain1UP.out", "_chain2UP.out" and
// "_chain3UP.out" appended. With 1 chain it gets only "UP.out".
void TForm1::plotClick()
{
    // A run of several chains is plotted chain by chain: every one of its traces.
    QStringList paths;
    if (chains->value() > 1) {
        for (int k = 1; k <= chains->value(); ++k)
            paths << OutputPrefixPath(outdir->text(), out_file->text()) + QStringLiteral("_chain%1UP.out").arg(k);
    } else {
        paths << OutputPrefixPath(outdir->text(), out_file->text()) + QStringLiteral("UP.out");
    }
    // Every file is opened as a probe before any window exists. The first one that fails is
    // reported, and no plot window opens.
    for (const QString& path : paths) {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly)) {
            services_.dialogs->error(this, QStringLiteral("Couldn't open output file %1: %2.")
                                               .arg(QFileInfo(path).absoluteFilePath(), probe.errorString()));
            return;
        }
    }
    // The plot window is created with this window as parent, so closeEvent closes it along with
    // this one. Labels come from the file DataLabelsFile derives from the source field.
    auto* window = new TForm3(paths, this, *services_.dialogs, nullptr, DataLabelsFile(source->text()));
    window->show();
}

// go's caption selects the action: kStop means a run is being waited on in startRun.
void TForm1::goClick()
{
    // While a run is polled, a click on the same button arrives here nested, as "Stop".
    if (go->text() == kStop)
        stopRun();
    else
        startRun();
}

// The order matters. Composing first means invalid input never triggers the replace question.
// Asking before writing means "No" changes no file. run_ is set only after Started, so a failed
// start leaves no run for stopRun or FormClose to abort.
void TForm1::startRun()
{
    QString error;
    // Every field is converted before the file is touched.
    if (composeConfiguration(settings(), &error).isEmpty()) {
        Ldone->clear();  // an earlier outcome would read as this attempt's
        services_.dialogs->error(this, error);
        return;
    }
    // Nothing is replaced without asking; "No" leaves every file as it was.
    const QStringList existing = ExistingOutputFiles(OutputPrefixPath(outdir->text(), out_file->text()));
    if (!existing.isEmpty()) {
        const QFileInfo prefix(OutputPrefixPath(outdir->text(), out_file->text()));
        if (!services_.dialogs->confirm(this, QStringLiteral("Output files %1\u2026 exist in %2. Replace them?")
                                                  .arg(prefix.fileName(), prefix.absolutePath())))
            return;
    }
    if (!writeConfiguration(settings(), &error)) {
        Ldone->clear();  // an earlier outcome would read as this attempt's
        services_.dialogs->error(this, error);
        return;
    }

    // The controller takes the process from services_.newEngine. It stays local until it has
    // started.
    auto run = std::make_unique<RunController>(services_.newEngine());
    QStringList arguments;
    // A single chain gets no argument at all. Only values above 1 add --chains and the count.
    if (chains->value() > 1)
        arguments << QStringLiteral("--chains") << QString::number(chains->value());
    switch (run->start(prog->text(), arguments)) {
    case EngineProcess::StartResult::Started:
        break;
    case EngineProcess::StartResult::PipeFailed:
        services_.dialogs->error(this, QStringLiteral("Couldn't create a pipe: %1.").arg(run->errorString()));
        return;
    case EngineProcess::StartResult::SpawnFailed:
        Ldone->clear();
        services_.dialogs->error(this, prog->text().isEmpty()
                                           ? QStringLiteral("Can't execute command: the program name is empty.")
                                           : QStringLiteral("Can't execute command %1: %2.")
                                                 .arg(QFileInfo(prog->text()).absoluteFilePath(), run->errorString()));
        return;
    }
    run_ = std::move(run);

    QElapsedTimer clock;  // monotonic: a run over midnight or a clock change still adds up
    clock.start();
    // From here on, a click on go, or Enter with no focused button, reaches stopRun.
    go->setText(kStop);
    Ldone->clear();
    running_ = true;

    // The run is watched from the event loop, so it goes on being watched while a dialog (the
    // Stop confirmation) is open; Start returns when it has ended.
    QEventLoop wait;
    connect(run_.get(), &RunController::progressed, this, [this](long value) { progress->setProgress(value); });
    connect(run_.get(), &RunController::pipeFailed, this, [this](const QString& reason) {
        services_.dialogs->error(this, QStringLiteral("Reading the engine's output failed: %1.").arg(reason));
    });
    // running() is checked after connecting finished. A run that ended before the connection
    // existed therefore skips exec instead of waiting for a signal that already passed.
    connect(run_.get(), &RunController::finished, &wait, &QEventLoop::quit);
    if (run_->running())
        wait.exec();

    // Moving run_ out means any later stopRun or FormClose finds no run. The controller is
    // destroyed when this method returns.
    const std::unique_ptr<RunController> ended = std::move(run_);
    running_ = false;
    go->setText(kStart);
    const qint64 elapsed = clock.elapsed();

    // Only Done fills the gauge and may shut the system down. An aborted run, including one
    // aborted by FormClose, never leads to a shutdown.
    switch (ended->outcome()) {
    case RunOutcome::Aborted:
        Ldone->setText(outcomeText(RunOutcome::Aborted, elapsed));
        break;
    case RunOutcome::Failed:
        Ldone->setText(outcomeText(RunOutcome::Failed, elapsed));
        services_.dialogs->error(this, withDataFilePath(failureText(ended->output(), ended->exitCode())));
        break;
    case RunOutcome::Done:
        Ldone->setText(outcomeText(RunOutcome::Done, elapsed));
        progress->setProgress(100);
        if (shutdown->isChecked())
            services_.shutdownService->shutdown();
        break;
    }
}

// Only the first phrase found in message gets a path. Example: the message contains the mixture
// phrase, and mixture holds "mix.dat", which does not exist. Then "\n/abs/mix.dat: no such file."
// is appended. A message with neither phrase is returned unchanged.
QString TForm1::withDataFilePath(const QString& message) const
{
    // The engine's own words name no path: add the one it was given and why it fails.
    const struct {
        const char* words;
        QString path;
    } files[] = {
        {"couldn't open source data file for reading.", source->text()},
        {"couldn't open mixture data file for reading.", mixture->text()},
    };
    for (const auto& f : files) {
        if (!message.contains(QLatin1String(f.words)))
            continue;
        const QFileInfo info(f.path);
        const QString why = !info.exists() ? QStringLiteral("no such file")
                            : !info.isFile() ? QStringLiteral("not a regular file")
                                             : QStringLiteral("not readable");
        return message + QStringLiteral("\n%1: %2.").arg(info.absoluteFilePath(), why);
    }
    return message;
}

// The confirmation dialog runs while startRun's event loop is still waiting, and the run's signals
// keep arriving during it. That is why run_ is checked again after the answer.
void TForm1::stopRun()
{
    const bool confirmed = services_.dialogs->confirm(
        this, QStringLiteral("      Are you sure ?\n The program is still running..."));
    // The run may have ended while the question was open: then its own outcome stands.
    if (confirmed && run_ && run_->running())
        run_->abort();
}

// Asks only while go shows Stop. Otherwise canClose keeps the value the caller gave it.
void TForm1::FormCloseQuery(bool& canClose)
{
    if (go->text() == kStop)
        canClose = services_.dialogs->confirm(this, QStringLiteral("Are you sure ?\n The program is running..."));
}

void TForm1::FormClose()
{
    // An interrupted run counts as aborted, so it never leads to a shutdown.
    if (run_ && run_->running())
        run_->abort();
}

// The close is decided by FormCloseQuery. When it is allowed, FormClose aborts any run, so
// startRun's wait ends. Only then are the visible top-level children, such as plot windows,
// closed.
void TForm1::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    // The plot windows belong to this one and go with it.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->isVisible())
            child->close();
}
