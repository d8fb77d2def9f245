<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar_MA" sourcelanguage="fr_FR">
<context>
    <name>KdsBoardGhostVeil</name>
    <message>
        <source>ANNULER</source>
        <translation>تراجع</translation>
    </message>
</context>
<context>
    <name>KdsDialogCloseButton</name>
    <message>
        <source>Fermer</source>
        <translation>إغلاق</translation>
    </message>
</context>
<context>
    <name>KdsDialogHeaderBand</name>
    <message>
        <source>Fermer</source>
        <translation>إغلاق</translation>
    </message>
</context>
<context>
    <name>KdsHeaderBar</name>
    <message>
        <source>Autres postes</source>
        <translation>محطات أخرى</translation>
    </message>
</context>
<context>
    <name>VeltaDesktopUpdateDialog</name>
    <message>
        <source>Plus tard</source>
        <translation>لاحقاً</translation>
    </message>
</context>
<context>
    <name>VeltaPairingScreen</name>
    <message>
        <source>Écran cuisine tactile multi-stations synchronisé en temps réel avec la caisse principale.</source>
        <translation>شاشة مطبخ لمسية متعددة المحطات، متزامنة لحظياً مع الصندوق الرئيسي.</translation>
    </message>
    <message>
        <source>En attente de connexion</source>
        <translation>في انتظار الاتصال</translation>
    </message>
    <message>
        <source>Recherche des caisses Velta POS sur le LAN…</source>
        <translation>جارٍ البحث عن صناديق Velta POS في الشبكة المحلية…</translation>
    </message>
    <message>
        <source>Vérification de la connexion à la caisse…</source>
        <translation>جارٍ التحقق من الاتصال بالصندوق…</translation>
    </message>
    <message>
        <source>Connecté à </source>
        <translation>متصل بـ </translation>
    </message>
    <message>
        <source>Code d&apos;appairage requis</source>
        <translation>رمز الاقتران مطلوب</translation>
    </message>
    <message>
        <source>Terminal révoqué par la caisse</source>
        <translation>ألغى الصندوق هذا الجهاز</translation>
    </message>
    <message>
        <source>CAISSES PRINCIPALES DÉTECTÉES</source>
        <translation>الصناديق الرئيسية المكتشفة</translation>
    </message>
    <message>
        <source>Actualiser</source>
        <translation>تحديث</translation>
    </message>
    <message>
        <source>Scan réseau LAN (/24)</source>
        <translation>مسح الشبكة المحلية ⁦(/24)⁩</translation>
    </message>
    <message>
        <source>Scan LAN (/24)…</source>
        <translation>جارٍ المسح ⁦(/24)⁩…</translation>
    </message>
    <message>
        <source>Écoute du réseau local en cours…</source>
        <translation>جارٍ الاستماع إلى الشبكة المحلية…</translation>
    </message>
    <message>
        <source>Assurez-vous que Velta POS est lancé sur la caisse principale et connecté au même réseau Wi-Fi ou Ethernet, ou saisissez son adresse IP ci-dessous.</source>
        <translation>تأكد من تشغيل Velta POS على الصندوق الرئيسي واتصاله بنفس شبكة Wi-Fi أو Ethernet، أو أدخل عنوان IP الخاص به أدناه.</translation>
    </message>
    <message>
        <source>CONNEXION MANUELLE (IP LOCALE)</source>
        <translation>اتصال يدوي (IP محلي)</translation>
    </message>
    <message>
        <source>Mode Démo (Aperçu hors ligne)</source>
        <translation>الوضع التجريبي (معاينة دون اتصال)</translation>
    </message>
    <message>
        <source>Connecter</source>
        <translation>اتصال</translation>
    </message>
    <message>
        <source>Code de jumelage (JSON / QR ou IP:Port)</source>
        <translation>رمز الاقتران (JSON / QR أو IP:Port)</translation>
    </message>
    <message>
        <source>{&quot;velta_pair&quot;:1,...} ou 192.168.1.42:8089</source>
        <translation>⁦{&quot;velta_pair&quot;:1,...}⁩ أو ⁦192.168.1.42:8089⁩</translation>
    </message>
    <message>
        <source>Coller</source>
        <translation>لصق</translation>
    </message>
    <message>
        <source>Adresse IP de la caisse</source>
        <translation>عنوان IP للصندوق</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>المنفذ</translation>
    </message>
    <message>
        <source>Connecter à la caisse</source>
        <translation>الاتصال بالصندوق</translation>
    </message>
    <message>
        <source>Connexion en cours…</source>
        <translation>جارٍ الاتصال…</translation>
    </message>
    <message>
        <source>Appairage sécurisé · </source>
        <translation>اقتران آمن · </translation>
    </message>
    <message>
        <source>la caisse principale</source>
        <translation>الصندوق الرئيسي</translation>
    </message>
    <message>
        <source>Saisissez le code d&apos;appairage à 6 chiffres affiché dans Velta POS › Écrans Connectés.</source>
        <translation>أدخل رمز الاقتران ذا الأرقام الستة الظاهر في Velta POS، قائمة «Écrans Connectés».</translation>
    </message>
    <message>
        <source>Valider le code et connecter</source>
        <translation>تأكيد الرمز والاتصال</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Appareil révoqué par la caisse principale</source>
        <translation>ألغى الصندوق الرئيسي هذا الجهاز</translation>
    </message>
    <message>
        <source>Réessayer</source>
        <translation>إعادة المحاولة</translation>
    </message>
    <message>
        <source>Changer de caisse</source>
        <translation>تغيير الصندوق</translation>
    </message>
    <message>
        <source>VELTA SUITE · RÉSEAU LOCAL</source>
        <translation>VELTA SUITE · الشبكة المحلية</translation>
    </message>
    <message>
        <source>TERMINAL</source>
        <translation>الجهاز</translation>
    </message>
    <message>
        <source>IDENTIFIANT</source>
        <translation>المعرّف</translation>
    </message>
    <message>
        <source>DÉCOUVERTE UDP</source>
        <translation>اكتشاف UDP</translation>
    </message>
    <message>
        <source>Port </source>
        <translation>المنفذ </translation>
    </message>
    <message>
        <source>Code de jumelage invalide. Collez le code JSON Velta, un lien velta://pair ou une adresse IP:Port.</source>
        <translation>رمز اقتران غير صالح. الصق رمز JSON من Velta أو رابط velta://pair أو عنوان IP:Port.</translation>
    </message>
    <message>
        <source>Format de code de jumelage non reconnu. Collez le JSON Velta ou une adresse IP:Port.</source>
        <translation>صيغة رمز الاقتران غير معروفة. الصق JSON من Velta أو عنوان IP:Port.</translation>
    </message>
    <message>
        <source>Le presse-papiers est vide.</source>
        <translation>الحافظة فارغة.</translation>
    </message>
    <message>
        <source>Saisissez l&apos;adresse IP locale de la caisse principale (ex. 192.168.1.42).</source>
        <translation>أدخل عنوان IP المحلي للصندوق الرئيسي (مثال: 192.168.1.42).</translation>
    </message>
    <message>
        <source>Le port réseau doit être compris entre 1 et 65535.</source>
        <translation>يجب أن يكون منفذ الشبكة بين 1 و65535.</translation>
    </message>
    <message>
        <source>Saisissez les 6 chiffres du code d&apos;appairage affiché sur Velta POS.</source>
        <translation>أدخل الأرقام الستة لرمز الاقتران الظاهر على Velta POS.</translation>
    </message>
    <message numerus="yes">
        <source>%n caisse(s) détectée(s) sur le réseau LAN.</source>
        <translation>
            <numerusform>لم يُكتشف أي صندوق في الشبكة المحلية.</numerusform>
            <numerusform>اكتُشف صندوق واحد في الشبكة المحلية.</numerusform>
            <numerusform>اكتُشف صندوقان في الشبكة المحلية.</numerusform>
            <numerusform>اكتُشفت %n صناديق في الشبكة المحلية.</numerusform>
            <numerusform>اكتُشف %n صندوقاً في الشبكة المحلية.</numerusform>
            <numerusform>اكتُشف %n صندوق في الشبكة المحلية.</numerusform>
        </translation>
    </message>
    <message>
        <source>Analyse du sous-réseau LAN (/24) en cours…</source>
        <translation>جارٍ فحص الشبكة الفرعية ⁦(/24)⁩…</translation>
    </message>
    <message>
        <source>Aucune caisse détectée sur ce sous-réseau. Saisissez son IP ou collez le code de jumelage.</source>
        <translation>لم يُكتشف أي صندوق في هذه الشبكة الفرعية. أدخل عنوان IP أو الصق رمز الاقتران.</translation>
    </message>
</context>
<context>
    <name>velta::KdsAllDayBarViewModel</name>
    <message>
        <source>Aucun plat à lancer sur ce poste</source>
        <translation>لا أطباق للإطلاق في هذا القسم</translation>
    </message>
    <message numerus="yes">
        <source>Aucune cuisson en attente · %n ticket(s) prêt(s) au passe</source>
        <translation>
            <numerusform>لا طهي في الانتظار</numerusform>
            <numerusform>لا طهي في الانتظار · طلب واحد جاهز للتسليم</numerusform>
            <numerusform>لا طهي في الانتظار · طلبان جاهزان للتسليم</numerusform>
            <numerusform>لا طهي في الانتظار · %n طلبات جاهزة للتسليم</numerusform>
            <numerusform>لا طهي في الانتظار · %n طلباً جاهزاً للتسليم</numerusform>
            <numerusform>لا طهي في الانتظار · %n طلب جاهز للتسليم</numerusform>
        </translation>
    </message>
    <message>
        <source>À PRODUIRE</source>
        <translation>للتحضير</translation>
    </message>
    <message>
        <source>À produire</source>
        <translation>للتحضير</translation>
    </message>
</context>
<context>
    <name>velta::KdsBoardKeys</name>
    <message>
        <source>Touches du clavier</source>
        <translation>مفاتيح لوحة المفاتيح</translation>
    </message>
    <message>
        <source>%1 pour fermer</source>
        <translation>%1 للإغلاق</translation>
    </message>
    <message>
        <source>Choisir le ticket 1 à 9 (deux fois : envoyer)</source>
        <translation>اختيار التذكرة من 1 إلى 9 (مرتين: إرسال)</translation>
    </message>
    <message>
        <source>Tickets 10 à 19 : puis 0 à 9</source>
        <translation>التذاكر من 10 إلى 19: ثم 0 إلى 9</translation>
    </message>
    <message>
        <source>Ticket à gauche, à droite</source>
        <translation>التذكرة على اليسار، على اليمين</translation>
    </message>
    <message>
        <source>Ticket au-dessus, en dessous</source>
        <translation>التذكرة في الأعلى، في الأسفل</translation>
    </message>
    <message>
        <source>Envoyer le ticket choisi</source>
        <translation>إرسال التذكرة المختارة</translation>
    </message>
    <message>
        <source>Ligne suivante, précédente</source>
        <translation>السطر التالي، السابق</translation>
    </message>
    <message>
        <source>Cocher ou décocher la ligne</source>
        <translation>تحديد السطر أو إلغاء تحديده</translation>
    </message>
    <message>
        <source>Annuler le dernier servi</source>
        <translation>إلغاء آخر تقديم</translation>
    </message>
    <message>
        <source>Rappeler un ticket servi</source>
        <translation>استرجاع تذكرة مقدَّمة</translation>
    </message>
    <message>
        <source>Réimprimer le ticket choisi</source>
        <translation>إعادة طباعة التذكرة المختارة</translation>
    </message>
    <message>
        <source>Poste suivant, précédent</source>
        <translation>المحطة التالية، السابقة</translation>
    </message>
    <message>
        <source>Page précédente, suivante</source>
        <translation>الصفحة السابقة، التالية</translation>
    </message>
    <message>
        <source>Haut, bas du tableau</source>
        <translation>أعلى اللوحة، أسفلها</translation>
    </message>
    <message>
        <source>Effacer la sélection, fermer</source>
        <translation>مسح الاختيار، إغلاق</translation>
    </message>
    <message>
        <source>Afficher ces touches</source>
        <translation>عرض هذه المفاتيح</translation>
    </message>
</context>
<context>
    <name>velta::KdsBoardLogic</name>
    <message>
        <source>Sur Place</source>
        <translation>في المطعم</translation>
    </message>
    <message>
        <source>À Emporter</source>
        <translation>للأخذ</translation>
    </message>
    <message>
        <source>Livraison</source>
        <translation>توصيل</translation>
    </message>
    <message>
        <source>Borne</source>
        <translation>كشك ذاتي</translation>
    </message>
    <message>
        <source>Comptoir</source>
        <translation>المنضدة</translation>
    </message>
    <message>
        <source>Aucun plat détaillé</source>
        <translation>لا أطباق مفصّلة</translation>
    </message>
    <message>
        <source>Avis d&apos;annulation cuisine</source>
        <translation>إشعار إلغاء للمطبخ</translation>
    </message>
    <message>
        <source>Ticket %1 lancé en cuisine.</source>
        <translation>أُطلق الطلب ⁨%1⁩ في المطبخ.</translation>
    </message>
    <message>
        <source>Ticket %1 prêt au passe.</source>
        <translation>الطلب ⁨%1⁩ جاهز للتسليم.</translation>
    </message>
    <message>
        <source>Ticket %1 acquitté.</source>
        <translation>تم الإقرار بالطلب ⁨%1⁩.</translation>
    </message>
    <message>
        <source>Ticket %1 servi.</source>
        <translation>قُدِّم الطلب ⁨%1⁩.</translation>
    </message>
    <message>
        <source>Ticket %1 mis à jour.</source>
        <translation>حُدِّث الطلب ⁨%1⁩.</translation>
    </message>
</context>
<context>
    <name>velta::KdsBoardScreen</name>
    <message>
        <source>Session cuisine révoquée par la caisse principale.</source>
        <translation>ألغى الصندوق الرئيسي جلسة المطبخ.</translation>
    </message>
    <message>
        <source>Tableau cuisine synchronisé.</source>
        <translation>تمت مزامنة لوحة المطبخ.</translation>
    </message>
    <message>
        <source>Passe cuisine dégagé</source>
        <translation>منطقة التسليم فارغة</translation>
    </message>
    <message>
        <source>Aucun ticket sur « %1 »</source>
        <translation>لا طلبات في قسم «%1»</translation>
    </message>
    <message>
        <source>Les prochains bons de commande s&apos;afficheront ici automatiquement avec alerte sonore.</source>
        <translation>ستظهر الطلبات القادمة هنا تلقائياً مع تنبيه صوتي.</translation>
    </message>
    <message>
        <source>Aucune commande active n&apos;est routée vers ce poste pour le moment.</source>
        <translation>لا توجد طلبات نشطة موجَّهة إلى هذا القسم حالياً.</translation>
    </message>
    <message>
        <source>Voir tous les postes (%1)</source>
        <translation>عرض كل الأقسام (%1)</translation>
    </message>
    <message>
        <source>Échec de mise à jour du ticket %1.</source>
        <translation>تعذَّر تحديث الطلب ⁨%1⁩.</translation>
    </message>
    <message>
        <source>Ticket %1 rappelé en cuisine.</source>
        <translation>استُرجع الطلب ⁨%1⁩ إلى المطبخ.</translation>
    </message>
    <message>
        <source>Impossible de rappeler le ticket %1.</source>
        <translation>تعذَّر استرجاع الطلب ⁨%1⁩.</translation>
    </message>
    <message>
        <source>Ticket %1 envoyé à l&apos;imprimante cuisine.</source>
        <translation>أُرسل الطلب ⁨%1⁩ إلى طابعة المطبخ.</translation>
    </message>
    <message>
        <source>Échec de réimpression du ticket %1.</source>
        <translation>تعذَّرت إعادة طباعة الطلب ⁨%1⁩.</translation>
    </message>
    <message>
        <source>Impossible de mettre à jour « %1 ».</source>
        <translation>تعذَّر تحديث «⁨%1⁩».</translation>
    </message>
    <message>
        <source>« %1 » marqué ÉPUISÉ (86).</source>
        <translation>«⁨%1⁩» نفد (86).</translation>
    </message>
    <message>
        <source>« %1 » remis DISPONIBLE.</source>
        <translation>«⁨%1⁩» متوفر من جديد.</translation>
    </message>
</context>
<context>
    <name>velta::KdsHeaderBarViewModel</name>
    <message>
        <source>SOMBRE</source>
        <translation>داكن</translation>
    </message>
    <message>
        <source>CLAIR</source>
        <translation>فاتح</translation>
    </message>
    <message>
        <source>86 / Stock</source>
        <translation>86 / المخزون</translation>
    </message>
    <message>
        <source>86 / Stock (%1)</source>
        <translation>86 / المخزون (%1)</translation>
    </message>
    <message>
        <source>Déclarer un article en rupture cuisine (86)</source>
        <translation>أعلِن نفاد صنف في المطبخ (86)</translation>
    </message>
    <message>
        <source>SON</source>
        <translation>الصوت</translation>
    </message>
    <message>
        <source>Son actif — appuyer pour couper</source>
        <translation>الصوت مفعَّل — اضغط لكتمه</translation>
    </message>
    <message>
        <source>Son coupé — appuyer pour activer</source>
        <translation>الصوت مكتوم — اضغط لتفعيله</translation>
    </message>
    <message>
        <source>Passer en mode Cuisine Sombre</source>
        <translation>التحويل إلى وضع المطبخ الداكن</translation>
    </message>
    <message>
        <source>Passer en mode Bar Lumineux</source>
        <translation>التحويل إلى وضع البار الفاتح</translation>
    </message>
    <message>
        <source>RAPPEL (%1)</source>
        <translation>استرجاع (%1)</translation>
    </message>
    <message>
        <source>Afficher les tickets servis pour rappel</source>
        <translation>عرض الطلبات المقدَّمة لاسترجاعها</translation>
    </message>
    <message>
        <source>ANNULER DERNIER</source>
        <translation>تراجع عن الأخير</translation>
    </message>
    <message>
        <source>Rappeler le dernier ticket servi en 1 geste</source>
        <translation>استرجع آخر طلب مقدَّم بلمسة واحدة</translation>
    </message>
    <message>
        <source>RÉSEAU</source>
        <translation>الشبكة</translation>
    </message>
    <message>
        <source>État réseau LAN &amp; Caisse Principale</source>
        <translation>حالة الشبكة المحلية والصندوق الرئيسي</translation>
    </message>
    <message>
        <source>STATS</source>
        <translation>إحصاءات</translation>
    </message>
    <message>
        <source>Statistiques de service : temps et retards</source>
        <translation>إحصاءات الخدمة: الأوقات والتأخيرات</translation>
    </message>
    <message>
        <source>SON · Actif</source>
        <translation>الصوت · مفعَّل</translation>
    </message>
    <message>
        <source>SON · Coupé</source>
        <translation>الصوت · مكتوم</translation>
    </message>
    <message>
        <source>Plus d&apos;options</source>
        <translation>خيارات أخرى</translation>
    </message>
</context>
<context>
    <name>velta::KdsNetworkDialogModel</name>
    <message>
        <source>Réseau local</source>
        <translation>الشبكة المحلية</translation>
    </message>
    <message>
        <source>En direct</source>
        <translation>مباشر</translation>
    </message>
    <message>
        <source>RÉSEAU LAN · CAISSE PRINCIPALE</source>
        <translation>الشبكة المحلية · الصندوق الرئيسي</translation>
    </message>
    <message>
        <source>Actualiser la synchronisation</source>
        <translation>تحديث المزامنة</translation>
    </message>
    <message>
        <source>Changer de caisse / Déconnecter</source>
        <translation>تغيير الصندوق / قطع الاتصال</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>Déconnecter cet écran cuisine ?</source>
        <translation>قطع اتصال شاشة المطبخ هذه؟</translation>
    </message>
    <message>
        <source>L&apos;appareil sera dissocié de la caisse principale (%1) et reviendra à l&apos;écran d&apos;appairage LAN.</source>
        <translation>سيُفصل الجهاز عن الصندوق الرئيسي (⁨%1⁩) ويعود إلى شاشة الاقتران.</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Déconnecter</source>
        <translation>قطع الاتصال</translation>
    </message>
    <message>
        <source>ÉTABLISSEMENT</source>
        <translation>المطعم</translation>
    </message>
    <message>
        <source>STATUT</source>
        <translation>الحالة</translation>
    </message>
    <message>
        <source>Connecté (Temps réel)</source>
        <translation>متصل (مباشر)</translation>
    </message>
    <message>
        <source>Hors ligne</source>
        <translation>غير متصل</translation>
    </message>
    <message>
        <source>ADRESSE CAISSE</source>
        <translation>عنوان الصندوق</translation>
    </message>
    <message>
        <source>TERMINAL KDS</source>
        <translation>جهاز KDS</translation>
    </message>
    <message>
        <source>POSTE ACTIF</source>
        <translation>المحطة النشطة</translation>
    </message>
    <message>
        <source>DERNIÈRE SYNC</source>
        <translation>آخر مزامنة</translation>
    </message>
</context>
<context>
    <name>velta::KdsOfflineBandViewModel</name>
    <message>
        <source>%1 s</source>
        <translation>%1 ث</translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation>%1 د %2 ث</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 س %2 د</translation>
    </message>
    <message>
        <source>Liaison perdue depuis %1</source>
        <translation>انقطع الاتصال منذ %1</translation>
    </message>
    <message>
        <source>Reconnexion en cours…</source>
        <translation>جارٍ إعادة الاتصال…</translation>
    </message>
    <message>
        <source>Reconnexion dans %1 s</source>
        <translation>إعادة الاتصال خلال %1 ث</translation>
    </message>
    <message>
        <source>Aucune action en attente d&apos;envoi</source>
        <translation>لا توجد عمليات في انتظار الإرسال</translation>
    </message>
    <message>
        <source>1 action en attente d&apos;envoi</source>
        <translation>عملية واحدة في انتظار الإرسال</translation>
    </message>
    <message>
        <source>%1 actions en attente d&apos;envoi</source>
        <translation>%1 عمليات في انتظار الإرسال</translation>
    </message>
    <message>
        <source>1 action perdue</source>
        <translation>عملية واحدة ضائعة</translation>
    </message>
    <message>
        <source>%1 actions perdues</source>
        <translation>%1 عمليات ضائعة</translation>
    </message>
    <message>
        <source>Données de %1</source>
        <translation>بيانات الساعة %1</translation>
    </message>
</context>
<context>
    <name>velta::KdsRecallDialogModel</name>
    <message>
        <source>RAPPEL DE TICKETS SERVIS (%1)</source>
        <translation>استرجاع الطلبات المقدَّمة (%1)</translation>
    </message>
    <message>
        <source>Aucun ticket terminé à rappeler</source>
        <translation>لا طلبات منتهية للاسترجاع</translation>
    </message>
    <message>
        <source>Les commandes marquées « Servi » apparaissent ici pour un rappel instantané sur le tableau cuisine.</source>
        <translation>تظهر هنا الطلبات المعلَّمة «قُدِّم» لاسترجاعها فوراً إلى لوحة المطبخ.</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>Rappeler</source>
        <translation>استرجاع</translation>
    </message>
    <message>
        <source>ANNULATION</source>
        <translation>إلغاء</translation>
    </message>
</context>
<context>
    <name>velta::KdsStationTab</name>
    <message>
        <source>Tous</source>
        <translation>الكل</translation>
    </message>
    <message>
        <source>Cuisine Chaude</source>
        <translation>الساخن</translation>
    </message>
    <message>
        <source>Grill</source>
        <translation>الشواء</translation>
    </message>
    <message>
        <source>Four / Pizza</source>
        <translation>البيتزا</translation>
    </message>
    <message>
        <source>Bar / Boissons</source>
        <translation>البار</translation>
    </message>
    <message>
        <source>Froid</source>
        <translation>البارد</translation>
    </message>
    <message>
        <source>Desserts</source>
        <translation>الحلويات</translation>
    </message>
</context>
<context>
    <name>velta::KdsStatsScreen</name>
    <message>
        <source>Aujourd&apos;hui</source>
        <translation>اليوم</translation>
    </message>
    <message>
        <source>7 derniers jours</source>
        <translation>آخر 7 أيام</translation>
    </message>
    <message>
        <source>Chargement…</source>
        <translation>جارٍ التحميل…</translation>
    </message>
    <message>
        <source>Historique indisponible</source>
        <translation>السجل غير متاح</translation>
    </message>
    <message>
        <source>Aucun ticket terminé sur la période</source>
        <translation>لا طلبات منتهية في هذه الفترة</translation>
    </message>
    <message>
        <source>Aucun annulé</source>
        <translation>لا إلغاءات</translation>
    </message>
    <message numerus="yes">
        <source>%n annulé(s)</source>
        <translation>
            <numerusform>لا إلغاءات</numerusform>
            <numerusform>طلب ملغى واحد</numerusform>
            <numerusform>طلبان ملغيان</numerusform>
            <numerusform>%n طلبات ملغاة</numerusform>
            <numerusform>%n طلباً ملغى</numerusform>
            <numerusform>%n طلب ملغى</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n critique(s)</source>
        <translation>
            <numerusform>لا طلبات حرجة</numerusform>
            <numerusform>طلب حرج واحد</numerusform>
            <numerusform>طلبان حرجان</numerusform>
            <numerusform>%n طلبات حرجة</numerusform>
            <numerusform>%n طلباً حرجاً</numerusform>
            <numerusform>%n طلب حرج</numerusform>
        </translation>
    </message>
    <message>
        <source>Tickets terminés</source>
        <translation>طلبات منتهية</translation>
    </message>
    <message>
        <source>Vu → prêt</source>
        <translation>عُرض ← جاهز</translation>
    </message>
    <message>
        <source>Vu → servi</source>
        <translation>عُرض ← قُدِّم</translation>
    </message>
    <message>
        <source>En retard</source>
        <translation>متأخرة</translation>
    </message>
    <message>
        <source>vu à </source>
        <translation>عُرض الساعة </translation>
    </message>
    <message>
        <source>Rythme du service aujourd&apos;hui</source>
        <translation>وتيرة الخدمة اليوم</translation>
    </message>
    <message>
        <source>Rythme du service sur 7 jours (par heure de la journée)</source>
        <translation>وتيرة الخدمة خلال 7 أيام (حسب ساعة اليوم)</translation>
    </message>
    <message numerus="yes">
        <source>Barres : 0 à %n ticket(s) · Ligne : 0 à %1</source>
        <translation>
            <numerusform>الأعمدة: 0 إلى %n طلب · الخط: 0 إلى %1</numerusform>
            <numerusform>الأعمدة: 0 إلى %n طلب · الخط: 0 إلى %1</numerusform>
            <numerusform>الأعمدة: 0 إلى %n طلب · الخط: 0 إلى %1</numerusform>
            <numerusform>الأعمدة: 0 إلى %n طلبات · الخط: 0 إلى %1</numerusform>
            <numerusform>الأعمدة: 0 إلى %n طلباً · الخط: 0 إلى %1</numerusform>
            <numerusform>الأعمدة: 0 إلى %n طلب · الخط: 0 إلى %1</numerusform>
        </translation>
    </message>
    <message>
        <source>dossier Documents introuvable</source>
        <translation>مجلد المستندات غير موجود</translation>
    </message>
    <message>
        <source>Fichier enregistré : </source>
        <translation>حُفظ الملف: </translation>
    </message>
    <message>
        <source>Échec de l&apos;export : </source>
        <translation>فشل التصدير: </translation>
    </message>
    <message>
        <source>Statistiques de service</source>
        <translation>إحصائيات الخدمة</translation>
    </message>
    <message>
        <source>Les 5 plus lents aujourd&apos;hui</source>
        <translation>أبطأ 5 طلبات اليوم</translation>
    </message>
    <message>
        <source>Tickets par 15 min</source>
        <translation>الطلبات لكل 15 دقيقة</translation>
    </message>
    <message>
        <source>Médiane vu → prêt</source>
        <translation>الوسيط: عُرض ← جاهز</translation>
    </message>
    <message>
        <source>Exporter CSV</source>
        <translation>تصدير CSV</translation>
    </message>
    <message>
        <source>Retour au tableau</source>
        <translation>العودة إلى اللوحة</translation>
    </message>
    <message>
        <source>Plusieurs postes</source>
        <translation>عدة محطات</translation>
    </message>
    <message>
        <source>Médiane · 90&#xa0;% en moins de %1</source>
        <translation>الوسيط · 90&#xa0;% في أقل من %1</translation>
    </message>
</context>
<context>
    <name>velta::KdsStock86DialogModel</name>
    <message>
        <source>Épuisés (86)</source>
        <translation>نافدة (86)</translation>
    </message>
    <message>
        <source>Disponibles</source>
        <translation>متوفرة</translation>
    </message>
    <message>
        <source>Tous</source>
        <translation>الكل</translation>
    </message>
    <message numerus="yes">
        <source>RUPTURE CUISINE (86) · %n ÉPUISÉ(S)</source>
        <translation>
            <numerusform>نفاد المخزون (86) · %n نافد</numerusform>
            <numerusform>نفاد المخزون (86) · صنف واحد نافد</numerusform>
            <numerusform>نفاد المخزون (86) · صنفان نافدان</numerusform>
            <numerusform>نفاد المخزون (86) · %n أصناف نافدة</numerusform>
            <numerusform>نفاد المخزون (86) · %n صنفاً نافداً</numerusform>
            <numerusform>نفاد المخزون (86) · %n صنف نافد</numerusform>
        </translation>
    </message>
    <message>
        <source>Épuisé 86 — </source>
        <translation>نافد 86 — </translation>
    </message>
    <message>
        <source>Disponible — </source>
        <translation>متوفر — </translation>
    </message>
    <message>
        <source>Aucun article trouvé dans cette vue.</source>
        <translation>لا أصناف في هذا العرض.</translation>
    </message>
    <message>
        <source>Rechercher un plat, boisson ou catégorie…</source>
        <translation>ابحث عن طبق أو مشروب أو فئة…</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>ÉPUISÉ (86)</source>
        <translation>نافد (86)</translation>
    </message>
    <message>
        <source>DISPONIBLE</source>
        <translation>متوفر</translation>
    </message>
    <message>
        <source>Dispo</source>
        <translation>متوفر</translation>
    </message>
</context>
<context>
    <name>velta::KdsTicketCardListModel</name>
    <message>
        <source>↓ 1 nouveau ticket</source>
        <translation>↓ طلب جديد</translation>
    </message>
    <message numerus="yes">
        <source>↓ %n nouveaux tickets</source>
        <translation>
            <numerusform>↓ %n طلب جديد</numerusform>
            <numerusform>↓ طلب جديد</numerusform>
            <numerusform>↓ طلبان جديدان</numerusform>
            <numerusform>↓ %n طلبات جديدة</numerusform>
            <numerusform>↓ %n طلباً جديداً</numerusform>
            <numerusform>↓ %n طلب جديد</numerusform>
        </translation>
    </message>
    <message>
        <source>+1 ticket ↓</source>
        <translation>+1 طلب ↓</translation>
    </message>
    <message numerus="yes">
        <source>+%n tickets ↓</source>
        <translation>
            <numerusform>+%n طلب ↓</numerusform>
            <numerusform>+%n طلب ↓</numerusform>
            <numerusform>+%n طلبان ↓</numerusform>
            <numerusform>+%n طلبات ↓</numerusform>
            <numerusform>+%n طلباً ↓</numerusform>
            <numerusform>+%n طلب ↓</numerusform>
        </translation>
    </message>
    <message>
        <source>↑ 1 nouveau ticket</source>
        <translation>↑ طلب جديد</translation>
    </message>
    <message numerus="yes">
        <source>↑ %n nouveaux tickets</source>
        <translation>
            <numerusform>↑ %n طلب جديد</numerusform>
            <numerusform>↑ طلب جديد</numerusform>
            <numerusform>↑ طلبان جديدان</numerusform>
            <numerusform>↑ %n طلبات جديدة</numerusform>
            <numerusform>↑ %n طلباً جديداً</numerusform>
            <numerusform>↑ %n طلب جديد</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velta::KdsTicketCardViewModel</name>
    <message>
        <source>BOISSONS</source>
        <translation>مشروبات</translation>
    </message>
    <message>
        <source>ENTRÉE</source>
        <translation>مقبلات</translation>
    </message>
    <message>
        <source>PLAT</source>
        <translation>طبق رئيسي</translation>
    </message>
    <message>
        <source>ACCOMPAGNEMENT</source>
        <translation>أطباق جانبية</translation>
    </message>
    <message>
        <source>DESSERT</source>
        <translation>حلويات</translation>
    </message>
    <message numerus="yes">
        <source>%n couv.</source>
        <translation>
            <numerusform>%n أشخاص</numerusform>
            <numerusform>شخص واحد</numerusform>
            <numerusform>شخصان</numerusform>
            <numerusform>%n أشخاص</numerusform>
            <numerusform>%n شخصاً</numerusform>
            <numerusform>%n شخص</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>+%n lignes</source>
        <translation>
            <numerusform>لا أسطر إضافية</numerusform>
            <numerusform>سطر إضافي واحد</numerusform>
            <numerusform>سطران إضافيان</numerusform>
            <numerusform>%n أسطر إضافية</numerusform>
            <numerusform>%n سطراً إضافياً</numerusform>
            <numerusform>%n سطر إضافي</numerusform>
        </translation>
    </message>
    <message>
        <source>NOUVEAU</source>
        <translation>جديد</translation>
    </message>
    <message>
        <source>MODIFIÉ</source>
        <translation>معدَّل</translation>
    </message>
    <message>
        <source>SUPPRIMÉ</source>
        <translation>محذوف</translation>
    </message>
    <message>
        <source>en attente d&apos;envoi</source>
        <translation>في انتظار الإرسال</translation>
    </message>
    <message>
        <source>ACQUITTER</source>
        <translation>إقرار</translation>
    </message>
    <message>
        <source>LANCER SUITE</source>
        <translation>أطلق التالي</translation>
    </message>
    <message>
        <source>SERVI</source>
        <translation>قُدِّم</translation>
    </message>
    <message>
        <source>PRÊT AU PASSE</source>
        <translation>جاهز</translation>
    </message>
    <message>
        <source>ANNULATION CUISINE</source>
        <translation>إلغاء في المطبخ</translation>
    </message>
    <message>
        <source>EN ATTENTE SUITE</source>
        <translation>في انتظار التالي</translation>
    </message>
    <message>
        <source>Chevalet %1</source>
        <translation>حامل ⁨%1⁩</translation>
    </message>
    <message>
        <source>PAYÉ</source>
        <translation>مدفوع</translation>
    </message>
    <message>
        <source>MOTIF : %1</source>
        <translation>السبب: ⁨%1⁩</translation>
    </message>
    <message>
        <source>Commande annulée — stoppez la préparation.</source>
        <translation>أُلغي الطلب — أوقفوا التحضير.</translation>
    </message>
    <message>
        <source>Aucun plat détaillé sur ce ticket.</source>
        <translation>لا أطباق مفصَّلة في هذا الطلب.</translation>
    </message>
    <message>
        <source>MODIFIÉ %1</source>
        <translation>معدَّل ⁨%1⁩</translation>
    </message>
    <message>
        <source>ALLERGÈNE / ATTENTION</source>
        <translation>حساسية / انتباه</translation>
    </message>
    <message>
        <source>Réimprimer le ticket %1</source>
        <translation>أعد طباعة الطلب ⁨%1⁩</translation>
    </message>
    <message>
        <source>%1 → %2</source>
        <translation>؜%1 ← %2</translation>
    </message>
    <message>
        <source>ATTENTION</source>
        <translation>انتباه</translation>
    </message>
    <message>
        <source>RETARD</source>
        <translation>متأخر</translation>
    </message>
    <message>
        <source>%1 · Sur place</source>
        <translation>⁨%1⁩ · في المطعم</translation>
    </message>
</context>
<context>
    <name>velta::VeltaDesktopUpdateDialogModel</name>
    <message>
        <source>Téléchargement : %1%</source>
        <translation>التنزيل: %1%</translation>
    </message>
    <message>
        <source>Version actuelle : v%1 (Build %2)</source>
        <translation>الإصدار الحالي: ⁦v%1⁩ (البناء %2)</translation>
    </message>
    <message>
        <source>Plus tard</source>
        <translation>لاحقاً</translation>
    </message>
    <message>
        <source>Installer &amp; Redémarrer</source>
        <translation>تثبيت وإعادة التشغيل</translation>
    </message>
    <message>
        <source>Installation…</source>
        <translation>جارٍ التثبيت…</translation>
    </message>
    <message>
        <source>Téléchargement de la mise à jour…</source>
        <translation>جارٍ تنزيل التحديث…</translation>
    </message>
    <message>
        <source>Installation &amp; redémarrage automatique…</source>
        <translation>جارٍ التثبيت وإعادة التشغيل تلقائياً…</translation>
    </message>
    <message>
        <source>Échec du téléchargement de la mise à jour.</source>
        <translation>فشل تنزيل التحديث.</translation>
    </message>
    <message>
        <source>Échec de l&apos;installation de la mise à jour. Réessayez ou redémarrez l&apos;écran.</source>
        <translation>فشل تثبيت التحديث. أعد المحاولة أو أعد تشغيل الشاشة.</translation>
    </message>
    <message>
        <source>Mise à jour Velta KDS disponible</source>
        <translation>يتوفر تحديث لـ Velta KDS</translation>
    </message>
</context>
<context>
    <name>velta::VeltaDesktopUpdateHostModel</name>
    <message>
        <source>Mise à jour v%1 · Mettre à jour &amp; Redémarrer</source>
        <translation>تحديث ⁦v%1⁩ · حدِّث وأعد التشغيل</translation>
    </message>
</context>
<context>
    <name>velta::VeltaDesktopUpdater</name>
    <message>
        <source>Mise à jour v%1 disponible.</source>
        <translation>يتوفر التحديث ⁦v%1⁩.</translation>
    </message>
    <message>
        <source>Aucun lien de téléchargement disponible pour cette plateforme.</source>
        <translation>لا يوجد رابط تنزيل لهذا النظام.</translation>
    </message>
    <message>
        <source>Vérification cryptographique SHA-256…</source>
        <translation>جارٍ التحقق التشفيري SHA-256…</translation>
    </message>
    <message>
        <source>Échec de vérification d&apos;intégrité (SHA-256 invalide).</source>
        <translation>فشل التحقق من السلامة (SHA-256 غير صالح).</translation>
    </message>
    <message>
        <source>Téléchargement prêt. Redémarrage…</source>
        <translation>التنزيل جاهز. جارٍ إعادة التشغيل…</translation>
    </message>
    <message>
        <source>Échec du téléchargement : </source>
        <translation>فشل التنزيل: </translation>
    </message>
    <message>
        <source>Fichier de mise à jour introuvable sur le serveur.</source>
        <translation>ملف التحديث غير موجود على الخادم.</translation>
    </message>
    <message>
        <source>Version de développement : elle se met à jour en la recompilant, pas depuis cette fenêtre. Rien n&apos;a été modifié.</source>
        <translation>نسخة تطوير: تُحدَّث بإعادة بنائها، لا من هذه النافذة. لم يتغير شيء.</translation>
    </message>
    <message>
        <source>Téléchargement de %1 v%2…</source>
        <translation>جارٍ تنزيل ⁦%1 v%2⁩…</translation>
    </message>
    <message>
        <source>Code HTTP %1</source>
        <translation>رمز HTTP %1</translation>
    </message>
</context>
</TS>
