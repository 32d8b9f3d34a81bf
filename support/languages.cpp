/*
 * Holds the program's message texts for each supported language and hands them out by key. Each
 * language is a compile-time list of key and text entries. Switching language writes the
 * Portuguese list into a fresh table and then the chosen language's list over it, so any key a
 * language leaves out keeps its Portuguese text. The finished table is published behind a shared
 * pointer in one process-wide catalogue, and Txt reads from whichever table is current.
 * SetResourceString replaces one text by publishing a changed copy, and that change lasts only
 * until the next SetTranslator, which rebuilds the table from the lists.
 */
#include "support/languages.h"

#include "support/languages_qt.h"

#include <array>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>

// Download pages quoted by the two version messages; a build may point them elsewhere.
#ifndef MENSORA_BROWSER_DOWNLOAD_PAGE
#define MENSORA_BROWSER_DOWNLOAD_PAGE u"https://www.qt.io/download"
#endif
#ifndef MENSORA_ENGINE_DOWNLOAD_PAGE
// Each page is joined to the neighbouring u"" literals by adjacent-literal concatenation. An
// override given at build time must therefore itself be a u"" string literal, not a variable or a
// narrow string.
#define MENSORA_ENGINE_DOWNLOAD_PAGE u"https://mensora.example/download"
#endif

namespace {

// One text of a language list. Text views a string literal, which lives for the whole program, so
// the view never dangles; Write copies it into a QString when a table is built.
struct TEntry {
    TTextKey Key;
    std::u16string_view Text;
};

using TTextTable = std::array<QString, TextKeyCount>;

// Entries are written in key order, so each table can be checked at compile time.
template <std::size_t N> constexpr bool InKeyOrder(const std::array<TEntry, N>& entries) {
    // Each key must be strictly greater than the one before it, which also rules out a key written
    // twice. With one entry or none the loop never runs and the list counts as ordered.
    for (std::size_t i = 1; i < N; ++i) {
        if (entries[i - 1].Key >= entries[i].Key) {
            return false;
        }
    }
    // The result is a constant expression, so the static_asserts below reject an out-of-order list
    // at build time, not at run time.
    return true;
}

// Indexed by key value, not searched: TextKeyName(key) returns element number key. A name must sit
// at the position its key's value gives, and a new key needs its name inserted at that same place.
constexpr std::array<std::u16string_view, TextKeyCount> kKeyNames = {
    u"Txt_Runtime_AfterInit",
    u"Txt_Runtime_ConnectError",
    u"Txt_Console_BrowserCreateError",
    u"Txt_Console_NotConnected",
    u"Txt_Engine_ScriptNotLoaded",
    u"Txt_Runtime_BrowserVersion",
    u"Txt_Config_LowBatteryRange",
    u"Txt_Engine_AfterInit",
    u"Txt_Script_EngineVersion",
    u"Txt_Script_DownloadError",
    u"Txt_Engine_RepeatedCommand",
    u"Txt_Console_UnrecognisedReply",
    u"Txt_QrCode_NoHandler",
    u"Txt_Engine_Finishing",
    u"Txt_Engine_FinishingThreads",
    u"Txt_Engine_ConfirmClose",
    u"Txt_QrCode_Loading",
    u"Txt_QrCode_PointPhone",
    u"Txt_QrCode_ConfirmCancel",
    u"Txt_Number_Invalid",
    u"Txt_Script_DesignMode",
    u"Txt_Engine_MethodAfterInit",
    u"Txt_Contacts_NoneToExport",
    u"Txt_Contacts_SaveError",
    u"Txt_Runtime_FormNotFound",
    u"Txt_Path_Invalid",
    u"Txt_Console_RuntimeMissing",
    u"Txt_Engine_Closing",
    u"Txt_File_Error",
    u"Txt_Error_Unspecified",
    u"Txt_Console_Caption",
    u"Txt_Engine_Initializing",
    u"Txt_Console_UnrecognisedClass",
    u"Txt_Download_SslMissing",
    u"Txt_Contacts_ExportedBy",
    u"Txt_Contact_Muted",
    u"Txt_Contacts_CapturedAt",
    u"Txt_Engine_PreviousSession",
    u"Txt_Status_Initialized",
    u"Txt_Status_Initializing",
    u"Txt_Status_Disconnected",
    u"Txt_Status_Disconnecting",
    u"Txt_Status_Connected",
    u"Txt_Status_ConnectedDown",
    u"Txt_Status_Connecting",
    u"Txt_Status_NoPhone",
    u"Txt_Status_ReadingCode",
    u"Txt_Status_TimeOut",
    u"Txt_Status_Destroying",
    u"Txt_Status_Destroyed",
    u"Txt_Message_NoContent",
    u"Txt_Object_TypeMismatch",
    u"Txt_DataSet_NoConnection",
    u"Txt_Connection_NotLinked",
    u"Txt_Assignment_InUse",
    u"Txt_Developer_Notice",
    u"Txt_Attachment_Folder",
    u"Txt_Attachment_FolderError",
    u"Txt_Attachment_SaveError",
    u"Txt_Engine_RuntimeNotStarted",
    u"Txt_Memory_Used",
    u"Txt_Memory_Total",
    u"Txt_Memory_Available",
    u"Txt_Memory_Load",
    u"Txt_Network_Title",
    u"Txt_Network_Type",
    u"Txt_Network_Protocol",
    u"Txt_Network_Server",
    u"Txt_Network_Port",
    u"Txt_Network_User",
    u"Txt_Network_Password",
    u"Txt_Network_AutoScript",
    u"Txt_Network_Bypass",
    u"Txt_Network_MaxConnections",
    u"Txt_Network_Headers",
    u"Txt_Network_HeaderName",
    u"Txt_Network_HeaderValue",
    u"Txt_Network_Save",
    u"Txt_Network_Cancel",
    u"Txt_Network_ConfirmApply",
};

// The base list for every language and the only one that must name every key. With N entries
// strictly increasing, starting at key 0 and ending at N-1, the keys can only be 0, 1, ..., N-1,
// so each key appears exactly once. The static_assert below proves this from the order plus the
// first and last keys.
constexpr std::array<TEntry, TextKeyCount> kPortugues = {{
    {Txt_Runtime_AfterInit, u"Não é possível realizar essa operação após a inicialização do componente"},
    {Txt_Runtime_ConnectError, u"Erro ao conectar com componente"},
    {Txt_Console_BrowserCreateError, u"Erro ao criar browser no CEF"},
    {Txt_Console_NotConnected, u"Você não está conectado ao Servidor de serviço"},
    {Txt_Engine_ScriptNotLoaded, u"Console ainda não obteve os comandos de INJECT JS"},
    {Txt_Runtime_BrowserVersion,
     u"Sua versão do CEF4 não é compatível, por favor, atualize suas biblioteca "
     u"em " MENSORA_BROWSER_DOWNLOAD_PAGE u"\nVersão requerida: %s\nVersão identificada: %s"},
    {Txt_Config_LowBatteryRange, u"O valor deve estar entre 5 e 90"},
    {Txt_Engine_AfterInit, u"Não é possível realizar essa operação após a inicialização do componente"},
    {Txt_Script_EngineVersion, u"Sua versão do componente ZAvoziz não é compatível com o novo JavaScript, "
                               u"por favor, atualize suas biblioteca em " MENSORA_ENGINE_DOWNLOAD_PAGE},
    {Txt_Script_DownloadError, u"Erro de servidor WEB. Não foi possível receber a atualização do JS.ABR"},
    {Txt_Engine_RepeatedCommand, u"Enviando o mesmo comando em um intervalo pequeno"},
    {Txt_Console_UnrecognisedReply, u"Retorno JS.ABR não conhecido"},
    {Txt_QrCode_NoHandler, u"OnGetQrCode não foi definido"},
    {Txt_Engine_Finishing, u"Aguarde.. Finalizando o serviço.."},
    {Txt_Engine_FinishingThreads, u"Finalizando todas as threads com segurança"},
    {Txt_Engine_ConfirmClose, u"Deseja Finalizar a aplicação?"},
    {Txt_QrCode_Loading, u"Carregando QR Code..."},
    {Txt_QrCode_PointPhone, u"Aponte seu celular agora!"},
    {Txt_QrCode_ConfirmCancel, u"Cancelar entrada ao Servidor de serviço?"},
    {Txt_Number_Invalid, u"Número inválido"},
    {Txt_Script_DesignMode, u"Não é possível modificar em Modo Designer"},
    {Txt_Engine_MethodAfterInit, u"Método não pode ser modificado após ZAvoziz Inicializado"},
    {Txt_Contacts_NoneToExport, u"Não existem contatos a serem exportados"},
    {Txt_Contacts_SaveError, u"Não foi possivel salvar os contatos em %s"},
    {Txt_Runtime_FormNotFound, u"Erro ao localizar FORM"},
    {Txt_Path_Invalid, u"O caminho %s é inválido"},
    {Txt_Console_RuntimeMissing,
     u"A classe GLOBALCEF não foi definida no código de inicialização do programa"},
    {Txt_Engine_Closing, u"Aguarde... Finalizando aplicação"},
    {Txt_File_Error, u"Erro no arquivo repassado (%s)"},
    {Txt_Error_Unspecified, u"Erro Desconhecido"},
    {Txt_Console_Caption, u"Componente ZAvoziz Brasil"},
    {Txt_Engine_Initializing, u"Aguarde.. Inicializando comunicação"},
    {Txt_Console_UnrecognisedClass, u"Classe Desconhecida"},
    {Txt_Download_SslMissing,
     u"Seu computador não possui as DLLs \"libeay32.dll\" e \"ssleay32.dll\". Para continuar coloque as DLL "
     u"na pasta system ou dentro do diretório da aplicação."},
    {Txt_Contacts_ExportedBy, u"Exportado do Componente ZAvoziz em"},
    {Txt_Contact_Muted, u"Contato Silenciado"},
    {Txt_Contacts_CapturedAt, u"Capturado em:"},
    {Txt_Engine_PreviousSession,
     u"A sessão anterior ainda está sendo finalizada, tente novamente mais tarde"},
    {Txt_Status_Initialized, u"Conectado com sucesso ao Servidor de serviço"},
    {Txt_Status_Initializing, u"Inicializando Servidor de serviço"},
    {Txt_Status_Disconnected, u"Não Conectado ao Servidor de serviço e ZAvoziz"},
    {Txt_Status_Disconnecting, u"Desconectado do Servidor de serviço e ZAvoziz "},
    {Txt_Status_Connected, u"Servidor de serviço Conectado"},
    {Txt_Status_ConnectedDown, u"Sessão finalizada via Celular"},
    {Txt_Status_Connecting, u"Aguarde, Conectando ao Servidor de serviço"},
    {Txt_Status_NoPhone, u"Erro ao conectar, Telefone desligado"},
    {Txt_Status_ReadingCode, u"Aguardando leitura QR Code"},
    {Txt_Status_TimeOut, u"Erro ao conectar (TimeOut)"},
    {Txt_Status_Destroying, u"Destruindo e fechando Zavoziz"},
    {Txt_Status_Destroyed, u"ZAvoziz finalizado"},
    {Txt_Message_NoContent, u"Não existe nenhum conteúdo a ser enviado na mensagem"},
    {Txt_Object_TypeMismatch, u"Tipo de objeto não é compatível"},
    {Txt_DataSet_NoConnection, u"Tipo de DataSet não possui Conexão com Banco de dados"},
    {Txt_Connection_NotLinked, u"Conexão Nao vinculada"},
    {Txt_Assignment_InUse, u"Atribuição Inválida(já esta em uso por outro objeto)"},
    {Txt_Developer_Notice, u"Aviso ao Desenvolvedor VIA IDE"},
    {Txt_Attachment_Folder, u"ZAvozizAnexos"},
    {Txt_Attachment_FolderError, u"Erro ao criar diretório em "},
    {Txt_Attachment_SaveError, u"Erro ao salvar arquivo em anexo à mensagem"},
    {Txt_Engine_RuntimeNotStarted,
     u"O componente GlobalCEFApp não foi inicializado no código de inicialização do programa. Compare com o "
     u"código de inicialização da aplicação de demonstração"},
    {Txt_Memory_Used, u"Memória usada pela Aplicação: "},
    {Txt_Memory_Total, u"Memória total: "},
    {Txt_Memory_Available, u"Memória física disponível: "},
    {Txt_Memory_Load, u"Mémoria Carregada: "},
    {Txt_Network_Title, u"Configuração de LAN"},
    {Txt_Network_Type, u"Tipo:"},
    {Txt_Network_Protocol, u"Protocolo:"},
    {Txt_Network_Server, u"Servidor:"},
    {Txt_Network_Port, u"Porta:"},
    {Txt_Network_User, u"Usuário:"},
    {Txt_Network_Password, u"Senha:"},
    {Txt_Network_AutoScript, u"Script de Configuração Automática:"},
    {Txt_Network_Bypass, u"Não usar proxy nos endereços: (use ponto-e-vírgula para separar entradas)"},
    {Txt_Network_MaxConnections, u"Número máximo de conexões por proxy:"},
    {Txt_Network_Headers, u"Personalização de Cabeçalhos:"},
    {Txt_Network_HeaderName, u"Nome \"Variável\":"},
    {Txt_Network_HeaderValue, u"Valor \"Variável\":"},
    {Txt_Network_Save, u"Salvar"},
    {Txt_Network_Cancel, u"Cancelar"},
    {Txt_Network_ConfirmApply, u"Deseja realmente aplicar essas configurações?"},
}};

// Sized like the Portuguese list and kept in key order. It is written over the Portuguese table,
// so its text wins for each key it names.
constexpr std::array<TEntry, TextKeyCount> kEnglish = {{
    {Txt_Runtime_AfterInit,
     u"It is not possible to perform this operation after the component has been initialized"},
    {Txt_Runtime_ConnectError, u"Error connecting with component"},
    {Txt_Console_BrowserCreateError, u"Error creating browser in CEF"},
    {Txt_Console_NotConnected, u"You are not connected to the service server"},
    {Txt_Engine_ScriptNotLoaded, u"Console has not yet obtained the commands for INJECT JS"},
    {Txt_Runtime_BrowserVersion,
     u"Your CEF4 version is not compatible, please update your library "
     u"at " MENSORA_BROWSER_DOWNLOAD_PAGE u"\nRequired version: %s\nIdentified version: %s"},
    {Txt_Config_LowBatteryRange, u"Value must be between 5 and 90"},
    {Txt_Engine_AfterInit,
     u"It is not possible to perform this operation after the component has been initialized"},
    {Txt_Script_EngineVersion,
     u"Your version of ZAvoziz component is not compatible with the latest JavaScript version, please update "
     u"your library at " MENSORA_ENGINE_DOWNLOAD_PAGE},
    {Txt_Script_DownloadError, u"WEB server error. Unable to receive JS.ABR update"},
    {Txt_Engine_RepeatedCommand, u"Sending the same command within a short interval"},
    {Txt_Console_UnrecognisedReply, u"Unknown JS.ABR return"},
    {Txt_QrCode_NoHandler, u"OnGetQrCode has not been defined"},
    {Txt_Engine_Finishing, u"Wait.. ZAvoziz is Terminating.."},
    {Txt_Engine_FinishingThreads, u"Terminating all threads safely"},
    {Txt_Engine_ConfirmClose, u"Do you want to close the application?"},
    {Txt_QrCode_Loading, u"Loading QRCode..."},
    {Txt_QrCode_PointPhone, u"Point your phone now!"},
    {Txt_QrCode_ConfirmCancel, u"Cancel service server? connection"},
    {Txt_Number_Invalid, u"Invalid Number"},
    {Txt_Script_DesignMode, u"It is not possible to modify in Designer Mode"},
    {Txt_Engine_MethodAfterInit, u"Method Cannot Be Modified After ZAvoziz has been Initialized"},
    {Txt_Contacts_NoneToExport, u"There are no contacts to export"},
    {Txt_Contacts_SaveError, u"Unable to save contacts to %s"},
    {Txt_Runtime_FormNotFound, u"Error locating FORM"},
    {Txt_Path_Invalid, u"The path %s is invalid"},
    {Txt_Console_RuntimeMissing, u"GLOBALCEF class has not been defined in the start-up code"},
    {Txt_Engine_Closing, u"Wait... closing application"},
    {Txt_File_Error, u"Error on selected file (%s)"},
    {Txt_Error_Unspecified, u"Unknown error"},
    {Txt_Console_Caption, u"Brazil ZAvoziz Component"},
    {Txt_Engine_Initializing, u"Wait .. Initializing ZAvoziz"},
    {Txt_Console_UnrecognisedClass, u"Unknown class"},
    {Txt_Download_SslMissing,
     u"Your computer does not have the \"libeay32.dll\" and \"ssleay32.dll\" DLLs. To continue place the "
     u"DLLs in the system folder or in the application directory."},
    {Txt_Contacts_ExportedBy, u"Exported from ZAvoziz Component in: "},
    {Txt_Contact_Muted, u"Contact has been silenced"},
    {Txt_Contacts_CapturedAt, u"Captured in: "},
    {Txt_Engine_PreviousSession, u"A previous session is still running, please try again later"},
    {Txt_Status_Initialized, u"ZAvoziz connected successfully to the service server"},
    {Txt_Status_Initializing, u"Initializing ZAvoziz to service server"},
    {Txt_Status_Disconnected, u"Not connected to service server and ZAvoziz"},
    {Txt_Status_Disconnecting, u"Disconnected from service server and ZAvoziz "},
    {Txt_Status_Connected, u"Connected to service server"},
    {Txt_Status_ConnectedDown, u"Session terminated via Mobile"},
    {Txt_Status_Connecting, u"Wait, connecting to service server"},
    {Txt_Status_NoPhone, u"Error connecting, phone is turned off"},
    {Txt_Status_ReadingCode, u"Waiting QR code scan"},
    {Txt_Status_TimeOut, u"Unabke to connect (TimeOut)"},
    {Txt_Status_Destroying, u"Destroying and closing the ZAvoziz"},
    {Txt_Status_Destroyed, u"ZAvoziz has been terminated"},
    {Txt_Message_NoContent, u"There is no content to send in this message"},
    {Txt_Object_TypeMismatch, u"Object type is not compatible"},
    {Txt_DataSet_NoConnection, u"DataSet Type Does Not Have Database Connection"},
    {Txt_Connection_NotLinked, u"Unlinked connection"},
    {Txt_Assignment_InUse, u"Invalid attribution (already in use by another object)"},
    {Txt_Developer_Notice, u"Developer notice (IDE)"},
    {Txt_Attachment_Folder, u"ZAvozizAttachment"},
    {Txt_Attachment_FolderError, u"Error creating directory in "},
    {Txt_Attachment_SaveError, u"Error saving file attached to message"},
    {Txt_Engine_RuntimeNotStarted, u"Component GlobalCEFApp has not been initialized in your application. "
                                   u"Check the start-up code of the demonstration application"},
    {Txt_Memory_Used, u"Total memory used by this application: "},
    {Txt_Memory_Total, u"Total system memory: "},
    {Txt_Memory_Available, u"Available physical memory: "},
    {Txt_Memory_Load, u"Memory load: "},
    {Txt_Network_Title, u"LAN configuration"},
    {Txt_Network_Type, u"Type:"},
    {Txt_Network_Protocol, u"Protocol:"},
    {Txt_Network_Server, u"Server:"},
    {Txt_Network_Port, u"Port:"},
    {Txt_Network_User, u"Username:"},
    {Txt_Network_Password, u"Password:"},
    {Txt_Network_AutoScript, u"Automatic Configuration Script:"},
    {Txt_Network_Bypass, u"Do not proxy addresses: (use semicolons to separate entries)"},
    {Txt_Network_MaxConnections, u"Maximum connections per proxy:"},
    {Txt_Network_Headers, u" Custom header: "},
    {Txt_Network_HeaderName, u"Name \"Variable\":"},
    {Txt_Network_HeaderValue, u"Value \"Variable\":"},
    {Txt_Network_Save, u"Save"},
    {Txt_Network_Cancel, u"Cancel"},
    {Txt_Network_ConfirmApply, u"Do you really want to apply these settings?"},
}};

// Spanish has no text for the attachment entries nor for Txt_Engine_RuntimeNotStarted.
constexpr std::array<TEntry, 76> kEspanol = {{
    {Txt_Runtime_AfterInit,
     u"No se puede realizar esta operación después de la inicialización del componente"},
    {Txt_Runtime_ConnectError, u"Error al conectar con el componente"},
    {Txt_Console_BrowserCreateError, u"Error al crear el navegador en CEF"},
    {Txt_Console_NotConnected, u"No estás conectado al servidor de servicio"},
    {Txt_Engine_ScriptNotLoaded, u"La consola aún no ha obtenido los comandos para INJECT JS"},
    {Txt_Runtime_BrowserVersion,
     u"Su versión de CEF4 no es compatible, actualice su biblioteca "
     u"en " MENSORA_BROWSER_DOWNLOAD_PAGE u"\nVersión requerida: %s\nVersión  identificada: %s"},
    {Txt_Config_LowBatteryRange, u"El valor debe estar entre 5 y 90"},
    {Txt_Engine_AfterInit,
     u"No se puede realizar esta operación después de la inicialización del componente"},
    {Txt_Script_EngineVersion, u"Su versión del componente ZAvoziz no es compatible con el nuevo JavaScript, "
                               u"actualice sus bibliotecas en " MENSORA_ENGINE_DOWNLOAD_PAGE},
    {Txt_Script_DownloadError, u"Error del servidor web. No se puede recibir la actualización JS.ABR"},
    {Txt_Engine_RepeatedCommand, u"Enviar el mismo comando en un intervalo pequeño"},
    {Txt_Console_UnrecognisedReply, u"Devuelve JS.ABR desconocido"},
    {Txt_QrCode_NoHandler, u"OnGetQrCode no se ha establecido"},
    {Txt_Engine_Finishing, u"Espere... Terminando ZAvoziz.."},
    {Txt_Engine_FinishingThreads, u"Terminar todos los threads de forma segura"},
    {Txt_Engine_ConfirmClose, u"¿Quieres terminar la aplicación?"},
    {Txt_QrCode_Loading, u"Capturando QRCode..."},
    {Txt_QrCode_PointPhone, u"¡Apunte su teléfono ahora!"},
    {Txt_QrCode_ConfirmCancel, u"¿Darse de baja del servidor de servicio?"},
    {Txt_Number_Invalid, u"Número inválido"},
    {Txt_Script_DesignMode, u"No se puede modificar en modo de desarrollo"},
    {Txt_Engine_MethodAfterInit,
     u"El método no se puede modificar después de que ZAvoziz se haya inicializado"},
    {Txt_Contacts_NoneToExport, u"No hay contactos para exportar"},
    {Txt_Contacts_SaveError, u"No se pueden guardar contactos en %s"},
    {Txt_Runtime_FormNotFound, u"Error al localizar FORM"},
    {Txt_Path_Invalid, u"La ruta %s no es válida"},
    {Txt_Console_RuntimeMissing,
     u"La clase GLOBALCEF no ha sido definida en el código de inicio del programa"},
    {Txt_Engine_Closing, u"Por favor espere... Finalizando la aplicación"},
    {Txt_File_Error, u"Error de archivo aprobado (%s)"},
    {Txt_Error_Unspecified, u"Error desconocido"},
    {Txt_Console_Caption, u"Componente ZAvoziz Brasil"},
    {Txt_Engine_Initializing, u"Espera ... Inicializando ZAvoziz"},
    {Txt_Console_UnrecognisedClass, u"Clase desconocida"},
    {Txt_Download_SslMissing,
     u"Su computadora no tiene los archivos DLL \"libeay32.dll\" y \"ssleay32.dll\". Para continuar, coloque "
     u"las DLL en la carpeta del sistema o dentro del directorio de la aplicación."},
    {Txt_Contacts_ExportedBy, u"Exportado desde ZAvoziz Component en"},
    {Txt_Contact_Muted, u"Contacto silenciado"},
    {Txt_Contacts_CapturedAt, u"Capturado en:"},
    {Txt_Engine_PreviousSession, u"La sesión anterior aún está terminando, intente nuevamente más tarde."},
    {Txt_Status_Initialized, u"ZAvoziz se conectó correctamente al servidor de servicio"},
    {Txt_Status_Initializing, u"Inicializando ZAvoziz al servidor de servicio"},
    {Txt_Status_Disconnected, u"No conectado al servicio y al servidor ZAvoziz"},
    {Txt_Status_Disconnecting, u"Desconectado del servidor de servicio y ZAvoziz "},
    {Txt_Status_Connected, u"Servidor de servicio conectado"},
    {Txt_Status_ConnectedDown, u"Sesión finalizada a través del teléfono"},
    {Txt_Status_Connecting, u"Espera, conectando al servidor de servicio"},
    {Txt_Status_NoPhone, u"Error al conectar, teléfono apagado"},
    {Txt_Status_ReadingCode, u"En espera a leer el código QR"},
    {Txt_Status_TimeOut, u"Error al conectar (TimeOut)"},
    {Txt_Status_Destroying, u"Destruyendo y cerrando la aplicación"},
    {Txt_Status_Destroyed, u"ZAvoziz terminado"},
    {Txt_Message_NoContent, u"No hay contenido para enviar en el mensaje"},
    {Txt_Object_TypeMismatch, u"El tipo de objeto no es compatible"},
    {Txt_DataSet_NoConnection, u"El tipo de conjunto de datos no tiene conexión de base de datos"},
    {Txt_Connection_NotLinked, u"Conexión no transmitida"},
    {Txt_Assignment_InUse, u"Atribución inválida (ya está en uso por otro objeto)"},
    {Txt_Developer_Notice, u"Aviso del desarrollador através de IDE"},
    {Txt_Memory_Used, u"Memoria total utilizada por esta aplicación: "},
    {Txt_Memory_Total, u"Memoria total del sistema: "},
    {Txt_Memory_Available, u"Memoria física disponible: "},
    {Txt_Memory_Load, u"Carga de memoria: "},
    {Txt_Network_Title, u"Configuración LAN"},
    {Txt_Network_Type, u"Tipo:"},
    {Txt_Network_Protocol, u"Protocolo:"},
    {Txt_Network_Server, u"Servidor:"},
    {Txt_Network_Port, u"Port:"},
    {Txt_Network_User, u"Nombre usuario:"},
    {Txt_Network_Password, u"Contraseña:"},
    {Txt_Network_AutoScript, u"Script de configuración automática:"},
    {Txt_Network_Bypass, u"No proxy direcciones: (use punto y coma para separar las entradas)"},
    {Txt_Network_MaxConnections, u"Conexiones máximas por proxy:"},
    {Txt_Network_Headers, u" Cabeceras personalizadas: "},
    {Txt_Network_HeaderName, u"Nombre \"variable\":"},
    {Txt_Network_HeaderValue, u"Valor \"Variable\":"},
    {Txt_Network_Save, u"Guardar"},
    {Txt_Network_Cancel, u"Cancelar"},
    {Txt_Network_ConfirmApply, u"¿Realmente quieres aplicar esta configuración?"},
}};

// Portuguese must cover every key exactly once: it is the fallback of every other language.
static_assert(InKeyOrder(kPortugues) && kPortugues.front().Key == 0 &&
              kPortugues.back().Key == TextKeyCount - 1);
// English and Spanish are checked only for order. A list declared longer than its written entries
// gets value-initialised trailing entries whose key is 0, which breaks the strict order and stops
// the build. The Spanish size of 76 must therefore match the number of entries actually written.
static_assert(InKeyOrder(kEnglish) && InKeyOrder(kEspanol));

// Overwrites only the slots whose keys the list names and leaves every other slot as it was; this
// is what lets a partial list inherit the Portuguese texts. toString copies the characters, so the
// table does not depend on the views afterwards.
void Write(TTextTable& table, std::span<const TEntry> entries) {
    for (const TEntry& entry : entries) {
        table[entry.Key] = QStringView(entry.Text).toString();
    }
}

// Fills every slot, because the Portuguese list covers each key once. SetTranslator runs it first
// and then lays the chosen language over it.
void LanguageDefault(TTextTable& table) {
    Write(table, kPortugues);
}
// English names every key, so after it runs no Portuguese text is left.
void LanguageEnglish(TTextTable& table) {
    Write(table, kEnglish);
}
// Must run after LanguageDefault, so the keys the Spanish list lacks already hold Portuguese text
// instead of staying empty.
void LanguageEspanol(TTextTable& table) {
    Write(table, kEspanol);
}
// Farsi is accepted but has no texts: the Portuguese ones stay.
void LanguageFarsi(TTextTable&) {}

// The table in force before the first SetTranslator call. Only the caption and the QR prompt have
// text, and every other key reads as an empty string until a language is set. A SetResourceString
// call made before then copies this table too.
std::shared_ptr<const TTextTable> InitialTable() {
    auto table = std::make_shared<TTextTable>();
    (*table)[Txt_Console_Caption] = QStringLiteral("ZAvoziz component");
    (*table)[Txt_QrCode_PointPhone] = QStringLiteral("Gerando QRCode...");
    return table;
}

// Readers take the whole current table at once; writers publish a complete new one, so a read
// during a switch sees either the old or the new text, never a torn one. The lock guards only the
// pointer (a copy of it for readers, copy-modify-publish for writers), never a text.
struct TCatalogue {
    // Guards only the Current pointer. The tables it points to are never changed after they are
    // published, so they are read without the lock.
    std::mutex Lock;
    // Starts from InitialTable, so Txt can be used before any language is chosen.
    std::shared_ptr<const TTextTable> Current = InitialTable();

    // Returns a copy of the pointer taken under the lock, so the caller keeps the table alive even
    // if a writer publishes a new one at once.
    std::shared_ptr<const TTextTable> Load() {
        const std::lock_guard lock(Lock);
        return Current;
    }
};

// A function-local static is built on the first call, thread-safely under C++11 rules. The
// catalogue therefore exists whenever any code first asks for a text, whatever order static
// objects in other files are started in.
TCatalogue& Catalogue() {
    static TCatalogue catalogue;
    return catalogue;
}

} // namespace

// The pointer returned by Load lives until the end of this full expression, long enough to return
// the QString by value. at throws std::out_of_range for a key at or past TextKeyCount instead of
// reading outside the table.
QString Txt(TTextKey key) {
    return Catalogue().Load()->at(key);
}

// Reads the name at the key's position in kKeyNames; at throws std::out_of_range for a key outside
// the list.
QString TextKeyName(TTextKey key) {
    return QStringView(kKeyNames.at(key)).toString();
}

// Builds the whole new table before taking the lock, so readers are blocked only for the pointer
// swap. Any earlier SetResourceString change is dropped, because the table starts again from the
// lists.
void TTranslatorInject::SetTranslator(TLanguageInject PLanguage) {
    auto table = std::make_shared<TTextTable>();
    LanguageDefault(*table);
    // A language value outside these four cases leaves the table purely Portuguese.
    switch (PLanguage) {
    // Each language case writes its list over the Portuguese texts just written. The break keeps
    // control from falling into the next case.
    case TL_English:
        LanguageEnglish(*table);
        break;
    case TL_Espanol:
        LanguageEspanol(*table);
        break;
    // Farsi adds no texts, so choosing it gives the Portuguese texts, while TL_Farsi is still
    // passed on to the Qt translations below.
    case TL_Farsi:
        LanguageFarsi(*table);
        break;
    // Portuguese needs nothing beyond LanguageDefault.
    case TL_Portugues_BR:
        break;
    }
    {
        // Publishing in its own block releases the lock before the Qt translations are installed,
        // so that step never runs while the catalogue is locked.
        TCatalogue& catalogue = Catalogue();
        const std::lock_guard lock(catalogue.Lock);
        // Moving the new pointer in drops the catalogue's hold on the old table. A reader that
        // loaded the old table earlier keeps it alive until it is done.
        catalogue.Current = std::move(table);
    }
    // Qt's standard buttons and dialogs follow the same language.
    InstallQtTranslations(PLanguage);
}

// Copy, change and publish all happen under one lock, so two overrides made at the same time
// cannot lose each other's change. Readers that already hold the old table keep seeing it
// unchanged.
void TTranslatorInject::SetResourceString(TTextKey xOldResourceString, const QString& xValueChanged) {
    TCatalogue& catalogue = Catalogue();
    const std::lock_guard lock(catalogue.Lock);
    auto table = std::make_shared<TTextTable>(*catalogue.Current);
    // at throws std::out_of_range for a key outside the table before anything is published. The
    // current table then stays as it was, and the unused copy is freed.
    table->at(xOldResourceString) = xValueChanged;
    catalogue.Current = std::move(table);
}
