#include "decoders/DecoderFamily.h"

#include "decoders/SerAMB20.h"
#include "decoders/SerAMBrc.h"
#include "decoders/SerAMBrc3.h"
#include "decoders/SerCompNT.h"
#include "decoders/SerMyWer.h"
#include "decoders/SerTranX.h"
#include "decoders/SerX2.h"
#include "decoders/SerdHXtra.h"
#include "decoders/Tastiera.h"

#include <QtGlobal>

namespace {

using T = DecoderTransport;
using C = DecoderClock;

// X2 and MyWer decoders know the date and time, but their readers count from
// a reference taken at each session start: their times do not outlive it.
// clang-format off
const DecoderFamily families[] = {
//   type                   name                                                     transports                 search network tuning resend clock          readings factory
    {DecoderType::CompNT, QT_TRANSLATE_NOOP("TFormImposta", "Compatibile no timer"), {T::Com},                   false, false,  false, false, C::SessionOnly, false, CreateCompNTReader},
    {DecoderType::AMB20,  "AMB20",                                                   {T::Com},                   false, false,  false, false, C::TimeOfDay,   false, CreateAMB20Reader},
    {DecoderType::AMBrc,  "AMBrc",                                                   {T::Com, T::Usb},           false, false,  false, false, C::SessionOnly, false, CreateAMBrcReader},
    {DecoderType::TranX,  "AMB TranX",                                               {T::Com},                   false, false,  false, false, C::SessionOnly, false, CreateTranXReader},
    {DecoderType::P3,     "AMBrc3/4 Tcp/Com (P3)",                                   {T::Com, T::Tcp, T::Search}, true, true,   false, true,  C::Absolute,    true,  CreateAMBrc3Reader},
    {DecoderType::X2,     "MyLAPS X2",                                               {T::Sdk},                   false, false,  false, false, C::SessionOnly, false, CreateX2Reader},
    {DecoderType::XTra,   "DeHaardt XTra",                                           {T::Com},                   false, false,  false, false, C::SessionOnly, false, CreateXtraReader},
    {DecoderType::MyWer,  "MyWer MCI 330",                                           {T::Com, T::Tcp, T::Search}, true, false,  true,  false, C::SessionOnly, false, CreateMyWerReader},
};
const DecoderFamily keyboard{DecoderType(0), "Keyboard", {T::None}, false, false, false, false, C::SessionOnly, false,
                             CreateKeyboardReader};
// clang-format on

} // namespace

std::span<const DecoderFamily> DecoderFamilies() { return families; }

const DecoderFamily &FamilyFor(int decoderType)
{
    for (const DecoderFamily &f : families)
        if (int(f.decoderType) == decoderType)
            return f;
    return keyboard;
}
