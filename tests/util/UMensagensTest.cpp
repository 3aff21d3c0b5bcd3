/*
 * Drives Mensagem and MostraStatus and reads back what reached the message box, which a
 * ScriptedMessageBox records and answers. The status control and the pause are state shared by the
 * whole process, set through SetStatusControl and SetStatusPause, so the fixture sets the pause
 * before each status test and puts both back afterwards. With a control registered the text goes
 * to it, without one the call pauses, and a control that throws leads to a box.
 */
#include "util/UMensagens.h"

#include "support/ScriptedMessageBox.h"
#include "util/UArquivo.h"
#include "util/UErro.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(Mensagem, SecondButtonDefaultAdds256) {
    testsupport::ScriptedMessageBox caixa;
    const struct {
        int flags;
        bool primeiroPadrao;
        // Flags expected at the box: MB_YESNO (4) plus MB_ICONQUESTION (32) gives 36, and a false
        // primeiroPadrao adds 256, so the fourth case expects 292.
        int enviado;
    } casos[] = {
        {mb::MB_ICONERROR, true, 16},
        {mb::MB_ICONINFORMATION, true, 64},
        {mb::MB_YESNO | mb::MB_ICONQUESTION, true, 36},
        {mb::MB_YESNO | mb::MB_ICONQUESTION, false, 36 + 256},
        {mb::MB_ICONINFORMATION, false, 64 + 256},
    };
    for (const auto& c : casos)
        Mensagem("Texto", "Título", c.flags, c.primeiroPadrao);
    // Fatal, because the loop below indexes boxes by the position of each case.
    ASSERT_EQ(caixa.boxes.size(), std::size(casos));
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        EXPECT_EQ(caixa.boxes[i].flags, casos[i].enviado) << i;
        EXPECT_EQ(caixa.boxes[i].text, "Texto");
        EXPECT_EQ(caixa.boxes[i].caption, "Título");
    }

    caixa.answer(mb::IDYES);
    EXPECT_EQ(Mensagem("Excluir?", "Confirmação", 36, true), mb::IDYES);
}

class RegistraLegenda : public IStatusControl {
public:
    void SetCaption(const QString& texto) override {
        if (falha)
            throw Exception("Controle destruído");
        legendas << texto;
    }
    QStringList legendas;
    bool falha = false;
};

// Status tests run without the pause unless they check it.
class MostraStatusTest : public ::testing::Test {
protected:
    void SetUp() override { SetStatusPause(0); }
    // A control registered by a test is a local of its body and is already destroyed here, so the
    // pointer must be cleared before another test calls MostraStatus.
    void TearDown() override {
        SetStatusControl(nullptr);
        SetStatusPause(100);
    }
    testsupport::ScriptedMessageBox caixa;
};

TEST_F(MostraStatusTest, ShowsTextInRegisteredControl) {
    RegistraLegenda controle;
    SetStatusControl(&controle);
    MostraStatus("Criando tabela Pessoas");
    MostraStatus("Criando tabela Cidades");
    EXPECT_EQ(controle.legendas, QStringList({"Criando tabela Pessoas", "Criando tabela Cidades"}));
    EXPECT_TRUE(caixa.boxes.isEmpty());
}

TEST_F(MostraStatusTest, WithoutControlPausesAndProcessesEvents) {
    SetStatusPause(100);
    bool processado = false;
    // A zero timer fires only when events are processed, so the flag turns true only if
    // MostraStatus processes them before it returns.
    QTimer::singleShot(0, [&] { processado = true; });
    QElapsedTimer relogio;
    relogio.start();
    MostraStatus("Verificando estrutura do banco de dados");
    EXPECT_GE(relogio.elapsed(), 100);
    EXPECT_TRUE(processado);
    EXPECT_TRUE(caixa.boxes.isEmpty());
}

TEST_F(MostraStatusTest, FailingControlIsReportedNotThrown) {
    RegistraLegenda controle;
    controle.falha = true;
    SetStatusControl(&controle);
    EXPECT_NO_THROW(MostraStatus("Criando tabela Pessoas"));
    ASSERT_EQ(caixa.boxes.size(), 1);
    EXPECT_TRUE(caixa.boxes[0].plain);
    EXPECT_EQ(caixa.boxes[0].text, QString("Criando tabela Pessoas") + CR + "Controle destruído");
}

} // namespace
